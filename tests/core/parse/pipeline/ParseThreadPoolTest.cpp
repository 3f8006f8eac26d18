#include "core/parse/pipeline/ParseThreadPool.h"

#include "tests/support/PoolThreads.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

namespace {

std::atomic<int> starts{0};

int countingStart(pthread_t* thread, const pthread_attr_t* attributes, void* (*routine)(void*), void* argument)
{
    ++starts;
    return pthread_create(thread, attributes, routine, argument);
}

int refuse(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)
{
    return EPERM;
}

// Holds every task given to it until opened.
struct Gate {
    void pass()
    {
        std::unique_lock<std::mutex> lock(mutex);
        ++waiting;
        arrived.notify_all();
        opened.wait(lock, [this] { return open; });
    }
    void waitFor(int count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        arrived.wait(lock, [this, count] { return waiting >= count; });
    }
    void openAll()
    {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        opened.notify_all();
    }
    std::mutex mutex;
    std::condition_variable arrived;
    std::condition_variable opened;
    int waiting = 0;
    bool open = false;
};

} // namespace

TEST(ParseThreadPoolTest, TasksRunOnThreadsThatStayForTheNextRun)
{
    starts = 0;
    ParseThreadPool pool(countingStart);
    std::mutex mutex;
    std::set<std::thread::id> first;
    for (int run = 0; run < 2; ++run) {
        Gate gate;
        std::set<std::thread::id> seen;
        ParseThreadPool::Group group;
        const auto task = [&] {
            {
                std::lock_guard<std::mutex> lock(mutex);
                seen.insert(std::this_thread::get_id());
            }
            gate.pass();
        };
        for (int given = 0; given < 4; ++given) {
            // The second run finds the four threads waiting as soon as the
            // first run's wait is over.
            ASSERT_EQ(run == 0 ? pool.run(group, task) : pool.runOnWaiting(group, task), 0);
        }
        // All four at once: each on a thread of its own.
        gate.waitFor(4);
        if (run == 1) {
            EXPECT_EQ(pool.runOnWaiting(group, task), EAGAIN) << "no thread left waiting, none started";
        }
        gate.openAll();
        group.wait();
        EXPECT_EQ(pool.waiting(), 4) << "each thread waits again before the group hears its task ended";
        EXPECT_EQ(seen.size(), 4u);
        EXPECT_EQ(seen.count(std::this_thread::get_id()), 0u);
        if (run == 0) {
            first = seen;
        } else {
            EXPECT_EQ(seen, first) << "the same threads again";
        }
    }
    EXPECT_EQ(starts.load(), 4);
}

TEST(ParseThreadPoolTest, ARunWithoutAThreadGivesTheCauseAndRunsNothing)
{
    ParseThreadPool refusing(refuse);
    ParseThreadPool::Group group;
    bool ran = false;
    EXPECT_EQ(refusing.run(group, [&ran] { ran = true; }), EPERM);
    group.wait();
    EXPECT_FALSE(ran);

    // A full pool starts no more threads.
    ParseThreadPool pool;
    Gate gate;
    for (int task = 0; task < ParseThreadPool::MaxThreads; ++task) {
        ASSERT_EQ(pool.run(group, [&gate] { gate.pass(); }), 0);
    }
    gate.waitFor(ParseThreadPool::MaxThreads);
    EXPECT_EQ(pool.run(group, [&ran] { ran = true; }), EAGAIN);
    gate.openAll();
    group.wait();
    EXPECT_FALSE(ran);
}

namespace {

// Where keep() started threads from: the threads that called the starter.
std::mutex startersMutex;
std::set<std::thread::id> starters;

int recordingStart(pthread_t* thread, const pthread_attr_t* attributes, void* (*routine)(void*), void* argument)
{
    {
        std::lock_guard<std::mutex> lock(startersMutex);
        starters.insert(std::this_thread::get_id());
    }
    return countingStart(thread, attributes, routine, argument);
}

int startFirstOnly(pthread_t* thread, const pthread_attr_t* attributes, void* (*routine)(void*), void* argument)
{
    return starts.load() > 0 ? EAGAIN : countingStart(thread, attributes, routine, argument);
}

// Threads that have ended, told by the routine startAfterAnEnd wraps, and
// whether a start waits for an end.
std::mutex endedMutex;
std::condition_variable threadEnded;
int ended = 0;
bool startHeld = false;

struct Routine {
    void* (*routine)(void*);
    void* argument;
};

void* runAndTellTheEnd(void* wrapped)
{
    const Routine own = *static_cast<Routine*>(wrapped);
    delete static_cast<Routine*>(wrapped);
    void* result = own.routine(own.argument);
    {
        std::lock_guard<std::mutex> lock(endedMutex);
        ++ended;
    }
    threadEnded.notify_all();
    return result;
}

// Starts three threads at once and the fourth only once a thread has ended,
// which a pool's waiting threads do only when the pool ends.
int startAfterAnEnd(pthread_t* thread, const pthread_attr_t* attributes, void* (*routine)(void*), void* argument)
{
    if (starts.load() >= 3) {
        std::unique_lock<std::mutex> lock(endedMutex);
        startHeld = true;
        threadEnded.notify_all();
        threadEnded.wait(lock, [] { return ended > 0; });
    }
    auto* wrapped = new Routine{routine, argument};
    const int error = countingStart(thread, attributes, runAndTellTheEnd, wrapped);
    if (error != 0) {
        delete wrapped;
    }
    return error;
}

bool waitUntilWaiting(ParseThreadPool& pool, int count)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (pool.waiting() < count && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return pool.waiting() == count;
}

} // namespace

TEST(ParseThreadPoolTest, KeptThreadsWaitForLaterRunsAndAreStartedOffTheCallerWhereAThreadWaits)
{
    starts = 0;
    starters.clear();
    {
        ParseThreadPool pool(recordingStart);
        // No thread to start them: the caller starts none.
        pool.keep(2);
        EXPECT_EQ(starts.load(), 0);
        ASSERT_TRUE(PoolThreads::keepWaiting(pool, 1));
        starters.clear();

        // A waiting thread starts the others while the caller goes on.
        pool.keep(4);
        EXPECT_TRUE(waitUntilWaiting(pool, 4));
        EXPECT_EQ(starts.load(), 4);
        EXPECT_EQ(starters.count(std::this_thread::get_id()), 0u);
        pool.keep(1);
        pool.keep(4);
        EXPECT_EQ(starts.load(), 4) << "the pool holds them already";

        // Never more than a full pool, and the kept threads take runs.
        pool.keep(ParseThreadPool::MaxThreads + 3);
        EXPECT_TRUE(waitUntilWaiting(pool, ParseThreadPool::MaxThreads));
        EXPECT_EQ(starts.load(), ParseThreadPool::MaxThreads);
        ParseThreadPool::Group group;
        Gate gate;
        for (int task = 0; task < ParseThreadPool::MaxThreads; ++task) {
            ASSERT_EQ(pool.runOnWaiting(group, [&gate] { gate.pass(); }), 0);
        }
        gate.waitFor(ParseThreadPool::MaxThreads);
        gate.openAll();
        group.wait();
        EXPECT_EQ(starts.load(), ParseThreadPool::MaxThreads);
    }

    // A pool ended while its threads are being started joins them all, the
    // one whose start the end overtook too.
    starts = 0;
    ended = 0;
    startHeld = false;
    {
        ParseThreadPool pool(startAfterAnEnd);
        ASSERT_TRUE(PoolThreads::keepWaiting(pool, 1));
        pool.keep(ParseThreadPool::MaxThreads);
        std::unique_lock<std::mutex> lock(endedMutex);
        ASSERT_TRUE(threadEnded.wait_for(lock, std::chrono::minutes(1), [] { return startHeld; }));
        EXPECT_EQ(starts.load(), 3);
    }
    EXPECT_EQ(starts.load(), 4);
    {
        std::lock_guard<std::mutex> lock(endedMutex);
        EXPECT_EQ(ended, 4) << "every thread started was joined";
    }

    // Threads that cannot start leave the pool as it was.
    starts = 0;
    ParseThreadPool refusing(startFirstOnly);
    ASSERT_TRUE(PoolThreads::keepWaiting(refusing, 1));
    refusing.keep(3);
    EXPECT_TRUE(waitUntilWaiting(refusing, 1));
    EXPECT_EQ(starts.load(), 1);
}

TEST(ParseThreadPoolTest, AForkedChildStartsWithAnEmptySharedPool)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer does not start threads after a fork of a threaded process";
#endif
    // The parent's shared pool has a thread, waiting. It let its task go
    // before it told the group of the end, so it holds no lock of the
    // allocator when the fork copies the process.
    ParseThreadPool::Group group;
    ASSERT_EQ(ParseThreadPool::shared().run(group, [] {}), 0);
    group.wait();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(30);
        // The parent's thread is not here: the task needs a thread of the child's.
        ParseThreadPool::Group own;
        std::atomic<bool> ran{false};
        const int error = ParseThreadPool::shared().run(own, [&ran] { ran = true; });
        own.wait();
        _exit(error == 0 && ran ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

namespace {

// Data a task leaves on its thread, as the toolkit's fonts of a measuring
// thread; told when the thread ends and lets it go.
std::mutex ownDataMutex;
std::condition_variable ownDataGone;
int ownDataLeft = 0;

struct OwnData {
    OwnData()
    {
        std::lock_guard<std::mutex> lock(ownDataMutex);
        ++ownDataLeft;
    }
    // Notified under the lock: the ended thread is detached, and the test
    // may end as soon as it sees the count reach zero.
    ~OwnData()
    {
        std::lock_guard<std::mutex> lock(ownDataMutex);
        --ownDataLeft;
        ownDataGone.notify_all();
    }
};

void leaveOwnData()
{
    static thread_local OwnData data;
    (void)data;
}

} // namespace

TEST(ParseThreadPoolTest, AThreadLeftWaitingPastTheExpiryEndsWithItsOwnDataAndALaterRunStartsAnother)
{
    starts = 0;
    ParseThreadPool pool(countingStart, std::chrono::milliseconds(1));
    ParseThreadPool::Group group;
    for (int run = 0; run < 2; ++run) {
        ASSERT_EQ(pool.run(group, leaveOwnData), 0);
        group.wait();
        std::unique_lock<std::mutex> lock(ownDataMutex);
        ASSERT_TRUE(ownDataGone.wait_for(lock, std::chrono::minutes(1), [] { return ownDataLeft == 0; }))
            << "the idle thread still holds its data";
        EXPECT_EQ(pool.waiting(), 0);
    }
    EXPECT_EQ(starts.load(), 2) << "each run on a thread of its own";
}
