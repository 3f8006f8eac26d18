/*
 * Tests an input stream over bytes in memory that the caller supplies: reading in pieces,
 * skipping, seeking and having no data at all. Reads and seeks move one shared position, which the
 * tests check through offset().
 */
#include "core/foundation/io/StringInputStream.h"

#include <gtest/gtest.h>

#include <string>

TEST(StringInputStream, ReadsTheCallersBytesInPieces)
{
    const std::string text = "0123456789";
    StringInputStream stream(text.data(), text.size());
    ASSERT_TRUE(stream.open());
    EXPECT_EQ(stream.sizeOfOpened(), 10u);

    char buffer[8] = {};
    EXPECT_EQ(stream.read(buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    // A null buffer skips: the position goes from 4 to 6, which leaves 4 bytes for the request of
    // 8 below.
    EXPECT_EQ(stream.read(nullptr, 2), 2u);
    EXPECT_EQ(stream.offset(), 6u);
    EXPECT_EQ(stream.read(buffer, 8), 4u);
    EXPECT_EQ(std::string(buffer, 4), "6789");
    EXPECT_EQ(stream.read(buffer, 8), 0u);
    stream.close();
}

TEST(StringInputStream, SeekIsClampedToTheData)
{
    struct Case {
        int start;
        int offset;
        bool absolute;
        std::size_t expected;
    };
    // Results stay within 0 and 10. For the relative seek by 2147483647 from 4, the plain int sum
    // would overflow, yet the end is expected.
    const Case cases[] = {
        {0, 20, true, 10},  {0, -5, true, 0},     {4, 3, true, 3},    {4, 3, false, 7},
        {4, -3, false, 1},  {4, -30, false, 0},   {4, 30, false, 10}, {4, 2147483647, false, 10},
        {4, -2147483647 - 1, false, 0},
    };
    const char data[10] = {};
    for (const Case& c : cases) {
        StringInputStream stream(data, sizeof data);
        stream.seek(c.start, true);
        stream.seek(c.offset, c.absolute);
        EXPECT_EQ(stream.offset(), c.expected) << c.start << " " << c.offset << " " << c.absolute;
    }
}

TEST(StringInputStream, EmptyData)
{
    StringInputStream stream(nullptr, 0);
    ASSERT_TRUE(stream.open());
    char byte;
    EXPECT_EQ(stream.read(&byte, 1), 0u);
    stream.seek(5, true);
    EXPECT_EQ(stream.offset(), 0u);
}
