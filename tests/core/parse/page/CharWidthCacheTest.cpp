/*
 * Checks that CharWidthCache asks its host for a width once per pair of font size and character
 * and answers repeats itself; the fake host's call counter shows the difference.
 */
#include "core/parse/page/CharWidthCache.h"

#include "tests/support/FakeLocalService.h"

#include <gtest/gtest.h>

#include <string>

namespace {

int width(CharWidthCache& cache, int fontSize, const std::string& c)
{
    return cache.width(fontSize, c.data(), static_cast<int>(c.size()));
}

TEST(CharWidthCacheTest, MeasuresEachCharacterOncePerFontSize)
{
    FakeLocalService host;
    CharWidthCache cache(&host);
    // Twelve requests, but only four different pairs, "a" counting twice because it is asked for
    // at 20 and at 30.
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(10, width(cache, 20, "a"));
        EXPECT_EQ(20, width(cache, 20, "é"));
        EXPECT_EQ(20, width(cache, 20, "😀"));
        EXPECT_EQ(15, width(cache, 30, "a"));
    }
    EXPECT_EQ(4, host.measureTextCalls());
}

TEST(CharWidthCacheTest, KeepsCharactersAndSizesApart)
{
    FakeLocalService host;
    CharWidthCache cache(&host);
    // Many font sizes, stray bytes and cut-off sequences all keep their own widths.
    for (int size = 1; size <= 40; ++size) {
        EXPECT_EQ(size / 2, width(cache, size, "x")) << size;
        EXPECT_EQ(size, width(cache, size, "\xC3\xA9")) << size;
        // Shares its first byte with the "é" above, as the last sequence shares two with U+FE91.
        // Five of the six have the same width, so a mix-up among them would show only in the call
        // count.
        EXPECT_EQ(size, width(cache, size, "\xC3(")) << size;
        EXPECT_EQ(size, width(cache, size, "\x80")) << size;
        EXPECT_EQ(size, width(cache, size, "\uFE91")) << size;
        EXPECT_EQ(size, width(cache, size, "\xEF\xBA(")) << size;
    }
    EXPECT_EQ(40 * 6, host.measureTextCalls());
    // Widths from both ends of the loop are still held, so the count below stays at 240.
    EXPECT_EQ(20, width(cache, 40, "x"));
    EXPECT_EQ(1, width(cache, 1, "\xC3\xA9"));
    EXPECT_EQ(1, width(cache, 1, "\uFE91"));
    EXPECT_EQ(40 * 6, host.measureTextCalls());
}

} // namespace
