/*
 * Checks what callers of MeasuringThread rely on: work given to run from several threads executes
 * on one thread that is none of theirs and has finished when run returns, a run nested in another
 * completes, and posted work goes ahead of a later run.
 */
#include "reader/engine/local/MeasuringThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

TEST(MeasuringThreadTest, EveryCallersWorkRunsOnOneThreadOfItsOwnAndIsDoneOnReturn)
{
    constexpr int Callers = 6;
    // Sized before any thread starts, so each caller and its work touch only element i and no
    // growth can move the elements.
    std::vector<std::thread::id> callers(Callers);
    std::vector<std::thread::id> ranOn(Callers);
    std::vector<int> results(Callers, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < Callers; ++i) {
        threads.emplace_back([&, i] {
            callers[i] = std::this_thread::get_id();
            MeasuringThread::run([&, i] {
                ranOn[i] = std::this_thread::get_id();
                results[i] = i + 1;
            });
            // Read on the caller's thread once run returns.
            EXPECT_EQ(results[i], i + 1);
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int i = 0; i < Callers; ++i) {
        EXPECT_EQ(ranOn[i], ranOn[0]);
        EXPECT_NE(ranOn[i], callers[i]);
        EXPECT_NE(ranOn[i], std::this_thread::get_id());
    }
}

TEST(MeasuringThreadTest, WorkAskedForOnTheMeasuringThreadRunsAtOnce)
{
    bool inner = false;
    // If the inner run queued its work and waited, it would block the very thread that has to
    // execute it.
    MeasuringThread::run([&] { MeasuringThread::run([&] { inner = true; }); });
    EXPECT_TRUE(inner);
}

TEST(MeasuringThreadTest, PostedWorkRunsBeforeWorkAskedForLater)
{
    std::atomic<int> order{0};
    int posted = -1;
    // The run below is also the wait for this post, which writes to a local captured by reference.
    MeasuringThread::post([&] { posted = order++; });
    int waited = -1;
    MeasuringThread::run([&] { waited = order++; });
    EXPECT_EQ(posted, 0);
    EXPECT_EQ(waited, 1);
}
