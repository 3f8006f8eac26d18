#include "tests/support/CapturingLogger.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(LogInstanceProducer, SilentUntilInstalledThenReachesTheInstalledLogger)
{
    AppLogger* silent = LogInstanceProducer::Instance()->create();
    ASSERT_NE(silent, nullptr);
    silent->print("Tag", "dropped");

    ScopedCapturingLogger capture;
    AppLogger* logger = LogInstanceProducer::Instance()->create();
    EXPECT_EQ(logger, LogInstanceProducer::Instance()->create());
    logger->print("ZipEntryCacheBuilder", "open fail");
    logger->print("readDocument", "line", 7);
    logger->print("bare");
    EXPECT_EQ(capture.log().lines(),
              (std::vector<std::string>{"ZipEntryCacheBuilder open fail", "readDocument line 7", "bare"}));
}

TEST(LogInstanceProducer, AcceptsConcurrentCallers)
{
    ScopedCapturingLogger capture;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([] {
            AppLogger* logger = LogInstanceProducer::Instance()->create();
            for (int i = 0; i < 500; ++i) {
                logger->print("Worker", "line", i);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(capture.log().count("Worker line"), 2000u);
}
