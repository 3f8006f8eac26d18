/*
 * Appends blocks to a cache file through CachedMemory and compares the file's content with the
 * running byte total after it. The total grows with what reached the file and stays put when an
 * append fails. The failing cases use leftover bytes, a full device and a missing folder, and read
 * the captured log for the one line each failure leaves.
 */
#include "core/foundation/block/CachedMemory.h"

#include "tests/support/CapturingLogger.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(CachedMemory, AppendsEveryBlockAndCountsItsBytes)
{
    TempDir dir;
    const std::string file = dir.file("b_book.cache");
    CachedMemory memory(file);
    EXPECT_EQ(memory.totalDataIndex(), 0);
    EXPECT_TRUE(memory.flush("abc", 3));
    // An empty block counts as a successful append and leaves the total as it is, so 3 + 0 + 2
    // gives 5.
    EXPECT_TRUE(memory.flush("", 0));
    EXPECT_TRUE(memory.flush("de", 2));
    EXPECT_EQ(memory.totalDataIndex(), 5);
    EXPECT_FALSE(memory.hasFailed());
    EXPECT_EQ(TempDir::read(file), "abcde");
}

TEST(CachedMemory, EveryAppendIsInTheFileBeforeTheNext)
{
    TempDir dir;
    const std::string file = dir.file("a_book.cache");
    CachedMemory memory(file);
    std::string expected;
    for (const std::string& block : {std::string("first"), std::string(70000, 'x'), std::string(), std::string("last")}) {
        ASSERT_TRUE(memory.flush(block.data(), static_cast<long long>(block.size())));
        expected += block;
        // The file is read while the object is still alive, so bytes held back in a buffer until
        // close would show up as missing here.
        EXPECT_EQ(TempDir::read(file), expected);
        EXPECT_EQ(memory.totalDataIndex(), static_cast<long long>(expected.size()));
    }
}

TEST(CachedMemory, BytesLeftFromAnEarlierRunFailTheFirstAppend)
{
    ScopedCapturingLogger capture;
    TempDir dir;
    const std::string file = dir.write("a_book.cache", "old");
    CachedMemory memory(file);
    // The file already holds 3 bytes while the total says 0. The append is refused, and the old
    // bytes are neither extended nor overwritten.
    EXPECT_FALSE(memory.flush("abc", 3));
    EXPECT_TRUE(memory.hasFailed());
    EXPECT_EQ(memory.totalDataIndex(), 0);
    EXPECT_EQ(TempDir::read(file), "old");
    EXPECT_EQ(capture.log().count("CachedMemory  writeCacheToFile write fail , fileName : " + file), 1u);
}

TEST(CachedMemory, FullDiskFailsTheAppendAndEveryLaterOne)
{
    if (!std::filesystem::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full on this system";
    }
    ScopedCapturingLogger capture;
    // This device opens normally but fails writes with a no-space error, so the failure comes from
    // the write and not from the open.
    CachedMemory memory("/dev/full");
    EXPECT_FALSE(memory.flush("abc", 3));
    EXPECT_TRUE(memory.hasFailed());
    EXPECT_EQ(memory.totalDataIndex(), 0);
    EXPECT_EQ(capture.log().count("CachedMemory  writeCacheToFile write fail , fileName : /dev/full"), 1u);
    // An empty append succeeds on a healthy object; here it fails because the earlier failure
    // holds.
    EXPECT_FALSE(memory.flush("", 0));
    EXPECT_EQ(memory.totalDataIndex(), 0);
}

TEST(CachedMemory, FileThatCannotBeOpenedIsReported)
{
    ScopedCapturingLogger capture;
    TempDir dir;
    // The folder is not created, so the open itself fails, which has its own log line.
    const std::string file = dir.file("missing/a.cache");
    CachedMemory memory(file);
    EXPECT_FALSE(memory.flush("abc", 3));
    EXPECT_EQ(memory.totalDataIndex(), 0);
    EXPECT_EQ(capture.log().count("CachedMemory  writeCacheToFile open fail , fileName : " + file), 1u);
}

} // namespace
