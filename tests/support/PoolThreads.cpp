#include "tests/support/PoolThreads.h"

#include "core/parse/pipeline/ParseThreadPool.h"

#include <condition_variable>
#include <mutex>

bool PoolThreads::keepWaiting(ParseThreadPool& pool, int count)
{
    ParseThreadPool::Group group;
    std::mutex mutex;
    std::condition_variable arrived;
    int started = 0;
    // Each task waits for all the others, so no thread runs two; lowered to
    // the tasks given when the pool gives no more.
    int given = count;
    bool all = true;
    for (int task = 0; task < count && all; ++task) {
        all = pool.run(group, [&] {
            std::unique_lock<std::mutex> lock(mutex);
            ++started;
            arrived.notify_all();
            arrived.wait(lock, [&] { return started >= given; });
        }) == 0;
        if (!all) {
            std::lock_guard<std::mutex> lock(mutex);
            given = task;
            arrived.notify_all();
        }
    }
    group.wait();
    return all;
}
