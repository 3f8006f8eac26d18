#include "reader/engine/local/MeasuringThread.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace {

struct Task {
    std::function<void()> work;
    // Set for a caller that waits: it is told through done.
    bool* finished = nullptr;
};

struct Queue {
    std::mutex lock;
    std::condition_variable pending;
    std::condition_variable done;
    std::deque<Task> tasks;
    std::thread::id worker;

    [[noreturn]] void serve()
    {
        std::unique_lock<std::mutex> held(lock);
        for (;;) {
            pending.wait(held, [this] { return !tasks.empty(); });
            Task task = std::move(tasks.front());
            tasks.pop_front();
            held.unlock();
            task.work();
            held.lock();
            if (task.finished != nullptr) {
                *task.finished = true;
                done.notify_all();
            }
        }
    }
};

// Never destroyed and its thread never ends: a parse thread may still be
// measuring while the process exits, and the toolkit's fonts the thread holds
// stay valid as long as it does.
Queue& queue()
{
    static Queue* const shared = [] {
        auto* made = new Queue;
        std::thread thread([made] { made->serve(); });
        made->worker = thread.get_id();
        thread.detach();
        return made;
    }();
    return *shared;
}

}  // namespace

void MeasuringThread::run(const std::function<void()>& work)
{
    Queue& shared = queue();
    if (std::this_thread::get_id() == shared.worker) {
        work();
        return;
    }
    bool finished = false;
    std::unique_lock<std::mutex> held(shared.lock);
    shared.tasks.push_back(Task{work, &finished});
    shared.pending.notify_one();
    shared.done.wait(held, [&finished] { return finished; });
}

void MeasuringThread::post(std::function<void()> work)
{
    Queue& shared = queue();
    std::lock_guard<std::mutex> held(shared.lock);
    shared.tasks.push_back(Task{std::move(work), nullptr});
    shared.pending.notify_one();
}
