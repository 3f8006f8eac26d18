#include "core/parse/pipeline/ParseThreadPool.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <utility>

namespace {

std::atomic<ParseThreadPool*> sharedPool{nullptr};
// The pools of a parent process, left behind in a forked child: their locks
// may be held by threads that do not exist there, so they are never touched
// again, only kept reachable.
std::vector<ParseThreadPool*>* abandoned = nullptr;

void forgetPoolInChild()
{
    ParseThreadPool* parents = sharedPool.exchange(nullptr);
    if (parents != nullptr) {
        if (abandoned == nullptr) {
            abandoned = new std::vector<ParseThreadPool*>;
        }
        abandoned->push_back(parents);
    }
}

} // namespace

void ParseThreadPool::Group::wait()
{
    std::unique_lock<std::mutex> lock(mutex);
    ended.wait(lock, [this] { return running == 0; });
}

void ParseThreadPool::Group::finish()
{
    // Notified under the lock: the waiter may destroy the group as soon as
    // it sees the count reach zero.
    std::lock_guard<std::mutex> lock(mutex);
    if (--running == 0) {
        ended.notify_all();
    }
}

ParseThreadPool::ParseThreadPool(ThreadStarter starter, std::chrono::milliseconds idleExpiry)
    : starter(starter), idleExpiry(idleExpiry)
{
}

ParseThreadPool::~ParseThreadPool()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    // A task of keep() may still add threads until the thread running it
    // ends, so the list is read afresh after each join.
    for (std::size_t joined = 0;; ++joined) {
        pthread_t thread;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (joined == threads.size()) {
                return;
            }
            thread = threads[joined];
        }
        pthread_join(thread, nullptr);
    }
}

ParseThreadPool& ParseThreadPool::shared()
{
    static const bool forkHandled = pthread_atfork(nullptr, nullptr, forgetPoolInChild) == 0;
    (void)forkHandled;
    ParseThreadPool* pool = sharedPool.load();
    if (pool == nullptr) {
        // Never destroyed: its threads wait for work until the process ends.
        auto* made = new ParseThreadPool();
        if (sharedPool.compare_exchange_strong(pool, made)) {
            pool = made;
        } else {
            delete made;
        }
    }
    return *pool;
}

int ParseThreadPool::run(Group& group, std::function<void()> task)
{
    return give(group, std::move(task), true);
}

int ParseThreadPool::runOnWaiting(Group& group, std::function<void()> task)
{
    return give(group, std::move(task), false);
}

int ParseThreadPool::give(Group& group, std::function<void()> task, bool mayStart)
{
    {
        std::lock_guard<std::mutex> lock(group.mutex);
        ++group.running;
    }
    std::unique_lock<std::mutex> lock(mutex);
    if (idle == 0) {
        pthread_t thread;
        const int error = !mayStart || stopping || static_cast<int>(threads.size()) + toStart >= MaxThreads
                              ? EAGAIN
                              : starter(&thread, nullptr, threadMain, this);
        if (error != 0) {
            lock.unlock();
            group.finish();
            return error;
        }
        threads.push_back(thread);
        // The new thread counts as waiting until it takes the task.
        ++idle;
    }
    --idle;
    tasks.push_back(Task{std::move(task), &group});
    lock.unlock();
    wake.notify_one();
    return 0;
}

int ParseThreadPool::waiting()
{
    std::lock_guard<std::mutex> lock(mutex);
    return idle;
}

void ParseThreadPool::keep(int count)
{
    std::unique_lock<std::mutex> lock(mutex);
    const int missing = std::min(count, MaxThreads) - static_cast<int>(threads.size()) - toStart;
    if (missing <= 0 || idle == 0 || stopping) {
        return;
    }
    toStart += missing;
    --idle;
    tasks.push_back(Task{[this, missing] { startWaiting(missing); }, nullptr});
    lock.unlock();
    wake.notify_one();
}

void ParseThreadPool::startWaiting(int count)
{
    // Unlocked while a thread starts, which takes long enough to hold up a
    // run that asks for threads meanwhile.
    std::unique_lock<std::mutex> lock(mutex);
    for (; count > 0; --count) {
        pthread_t thread;
        int error = EAGAIN;
        if (!stopping) {
            lock.unlock();
            error = starter(&thread, nullptr, threadMain, this);
            lock.lock();
        }
        if (error != 0) {
            break;
        }
        --toStart;
        threads.push_back(thread);
        ++idle;
    }
    toStart -= count;
}

void* ParseThreadPool::threadMain(void* pool)
{
    static_cast<ParseThreadPool*>(pool)->work();
    return nullptr;
}

void ParseThreadPool::work()
{
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        const bool woken = wake.wait_for(lock, idleExpiry, [this] { return !tasks.empty() || stopping; });
        if (!woken) {
            const auto self = std::find_if(threads.begin(), threads.end(),
                                           [](pthread_t thread) { return pthread_equal(thread, pthread_self()); });
            // A thread keep() started is listed only once its start returns.
            if (self == threads.end()) {
                continue;
            }
            // Detached: nobody joins a thread the pool no longer lists.
            threads.erase(self);
            --idle;
            pthread_detach(pthread_self());
            return;
        }
        if (tasks.empty()) {
            return;
        }
        Task task = std::move(tasks.front());
        tasks.pop_front();
        lock.unlock();
        task.work();
        task.work = nullptr;
        lock.lock();
        // Waiting again before the group hears of the end: a run that
        // follows at once finds this thread.
        ++idle;
        if (task.group != nullptr) {
            lock.unlock();
            task.group->finish();
            lock.lock();
        }
    }
}
