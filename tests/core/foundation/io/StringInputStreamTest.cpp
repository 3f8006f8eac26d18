/*
 * Reads part of an in-memory text, then reopens the stream both after a close and without one,
 * checking that each reopen takes reading back to the first byte so the whole text comes out
 * again.
 */
#include "core/foundation/io/StringInputStream.h"

#include <gtest/gtest.h>

#include <string>

TEST(StringInputStream, OpenStartsAgainAtTheFirstByte)
{
    const std::string text = "0123456789";
    StringInputStream stream(text.data(), text.size());
    ASSERT_TRUE(stream.open());
    char buffer[16] = {};
    EXPECT_EQ(stream.read(buffer, 4), 4u);
    stream.close();
    ASSERT_TRUE(stream.open());
    EXPECT_EQ(stream.offset(), 0u);
    EXPECT_EQ(stream.read(buffer, sizeof buffer), text.size());
    EXPECT_EQ(std::string(buffer, text.size()), text);
    // Read to the end, opened again: all of it once more.
    ASSERT_TRUE(stream.open());
    EXPECT_EQ(stream.read(buffer, sizeof buffer), text.size());
}
