#include "core/foundation/css/ThreadCounter.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(ThreadCounter, SumsEveryThreadsCountAlsoAfterTheThreadsEnded)
{
    static ThreadCounter counter;
    const int before = counter;
    counter.increment();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < 1000; ++i) {
                counter.increment();
            }
            // Reading while other threads count is safe.
            EXPECT_GE(counter.load(), 1000);
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(counter.load() - before, 4001);
    // A new thread after the others ended starts a slot of its own.
    std::thread([] { counter.increment(); }).join();
    EXPECT_EQ(counter - before, 4002);
}

} // namespace
