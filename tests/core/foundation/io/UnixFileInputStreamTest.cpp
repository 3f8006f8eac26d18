/*
 * Exercises reading, seeking, skipping and reopening on small temporary files whose bytes show the
 * position they came from. A read with a null buffer moves the position without delivering bytes.
 * Opening a stream that is already open puts it back at byte 0, and the seek or skip that follows
 * has to count from there. A failed open is checked through the captured log.
 */
#include "core/foundation/io/UnixFileInputStream.h"

#include "tests/support/CapturingLogger.h"
#include "tests/support/StreamContents.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

TEST(UnixFileInputStream, ReadsSeeksAndTellsItsSize)
{
    TempDir dir;
    UnixFileInputStream stream(dir.write("f", "0123456789abcdef"));
    EXPECT_EQ(stream.sizeOfOpened(), 0u) << "closed";
    ASSERT_TRUE(stream.open());
    EXPECT_EQ(stream.sizeOfOpened(), 16u);
    EXPECT_EQ(StreamContents::readSome(stream, 4), "0123");
    EXPECT_EQ(stream.offset(), 4u);
    // A false flag moves from the current position: 4 + 2 = 6, where "67" starts. The true flag
    // below counts from the start of the file.
    stream.seek(2, false);
    EXPECT_EQ(StreamContents::readSome(stream, 2), "67");
    stream.seek(12, true);
    EXPECT_EQ(StreamContents::readSome(stream, 100), "cdef");
    EXPECT_EQ(stream.read(nullptr, 5), 0u);
    stream.close();
    EXPECT_EQ(stream.offset(), 0u);
    EXPECT_EQ(stream.read(nullptr, 5), 0u);
}

TEST(UnixFileInputStream, OpeningAnOpenStreamRewinds)
{
    TempDir dir;
    UnixFileInputStream stream(dir.write("f", "0123456789"));
    ASSERT_TRUE(stream.open());
    EXPECT_EQ(StreamContents::readSome(stream, 6), "012345");
    ASSERT_TRUE(stream.open());
    EXPECT_EQ(stream.offset(), 0u);
    EXPECT_EQ(StreamContents::readSome(stream, 3), "012");

    ASSERT_TRUE(stream.open());
    // Reading "012" had left the offset at 3; counted from there the seek would land on 7, but
    // after the reopen it lands on 4.
    stream.seek(4, false);
    EXPECT_EQ(StreamContents::readSome(stream, 2), "45") << "a pending rewind makes the seek absolute";
}

TEST(UnixFileInputStream, NullBufferSkipsAndStopsAtTheEnd)
{
    TempDir dir;
    UnixFileInputStream stream(dir.write("f", std::string(25, 'x') + "END"));
    ASSERT_TRUE(stream.open());
    EXPECT_EQ(stream.read(nullptr, 10), 10u);
    EXPECT_EQ(stream.offset(), 10u);
    ASSERT_TRUE(stream.open());
    EXPECT_EQ(stream.read(nullptr, 10), 10u) << "skip after a rewind counts from byte 0";
    EXPECT_EQ(stream.offset(), 10u);
    // 10 + 15 = 25 steps over the last x, so the next read begins exactly at "END".
    EXPECT_EQ(stream.read(nullptr, 15), 15u);
    EXPECT_EQ(StreamContents::readSome(stream, 3), "END");
    stream.seek(20, true);
    // The file has 25 + 3 = 28 bytes, so from 20 only 8 remain of the 100 asked for.
    EXPECT_EQ(stream.read(nullptr, 100), 8u) << "a skip never claims bytes past the end";
    EXPECT_EQ(stream.offset(), 28u);
}

TEST(UnixFileInputStream, MissingFileFailsToOpenWithALogLine)
{
    ScopedCapturingLogger capture;
    TempDir dir;
    UnixFileInputStream stream(dir.file("missing"));
    EXPECT_FALSE(stream.open());
    EXPECT_EQ(stream.read(nullptr, 4), 0u);
    EXPECT_EQ(capture.log().count("UnixFileInputStream open fail reason = "), 1u);
    // Error number 2 is ENOENT, no such file or directory.
    EXPECT_EQ(capture.log().count(" errno =  2"), 1u) << capture.log().lines().at(0);
}
