// The allocator's pools are bounded for the process: threads running at once
// share them instead of each keeping one of its own after it ends. Counted
// from the allocator's own report, in a fresh process (an earlier test's
// threads would have made pools before the bound).
#include "reader/engine/local/FreedMemory.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
int poolCount()
{
    char* text = nullptr;
    std::size_t size = 0;
    FILE* report = open_memstream(&text, &size);
    malloc_info(0, report);
    std::fclose(report);
    int count = 0;
    for (std::string::size_type at = std::string(text).find("<heap nr="); at != std::string::npos;
         at = std::string(text).find("<heap nr=", at + 1)) {
        ++count;
    }
    std::free(text);
    return count;
}

// Sixteen threads that each allocate while all the others are alive, then
// exit with the number of pools seen.
[[noreturn]] void allocateOnManyThreadsAndExit()
{
    FreedMemory::limitWhatIsKept();
    constexpr int Threads = 16;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<void*> blocks;
    std::vector<std::thread> threads;
    for (int i = 0; i < Threads; ++i) {
        threads.emplace_back([&] {
            void* block = std::malloc(4096);
            std::unique_lock<std::mutex> lock(mutex);
            blocks.push_back(block);
            changed.notify_all();
            changed.wait(lock, [&] { return blocks.size() == Threads; });
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (void* block : blocks) std::free(block);
    const int pools = poolCount();
    std::fprintf(stderr, "pools %d\n", pools);
    std::_Exit(pools <= FreedMemory::MaxPools ? 0 : 1);
}
#endif

}  // namespace

TEST(FreedMemoryTest, ThreadsRunningAtOnceShareTheBoundedPools)
{
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(allocateOnManyThreadsAndExit(), ::testing::ExitedWithCode(0), "");
#else
    GTEST_SKIP() << "the pools are glibc's, which a sanitizer's allocator replaces";
#endif
}
