/*
 * Exercises the container behind TextStyle::unitStyles through the std::map operations that
 * callers use. Its type is taken with decltype, so the test follows the member if that type
 * changes. One sequence of steps fills, copies, erases and reassigns it, and each check depends on
 * the steps before.
 */
#include "core/foundation/css/TextStyle.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Units = decltype(TextStyle::unitStyles);

std::vector<int> keys(const Units& units)
{
    std::vector<int> found;
    for (const auto& [key, unit] : units) {
        found.push_back(key);
    }
    return found;
}

TEST(TextStyleUnits, BehavesLikeAMapOfLengthsInKeyOrder)
{
    Units units;
    EXPECT_TRUE(units.empty());
    EXPECT_TRUE(units.emplace(TextStyle::HEIGHT, TextStyle::Unit(2, TextStyle::PIXEL)).second);
    EXPECT_TRUE(units.emplace(TextStyle::PADDING, TextStyle::Unit(1, TextStyle::EM_100)).second);
    units[TextStyle::BORDER_BOTTOM_WIDTH] = TextStyle::Unit(3, TextStyle::POINT);
    // The first entry of a key stays; operator[] adds the unset unit.
    EXPECT_FALSE(units.emplace(TextStyle::HEIGHT, TextStyle::Unit(9, TextStyle::PIXEL)).second);
    EXPECT_DOUBLE_EQ(units.find(TextStyle::HEIGHT)->second.value, 2.0);
    // This read inserts MARGIN, which is why four keys are expected below after only three were
    // stored.
    EXPECT_DOUBLE_EQ(units[TextStyle::MARGIN].value, -1.0);
    EXPECT_EQ(units[TextStyle::MARGIN].unit, TextStyle::UNDEFINED);
    // Keys come out ascending, not in the order they were added.
    EXPECT_EQ(keys(units), (std::vector<int>{100, 105, 114, 118}));
    EXPECT_EQ(units.size(), 4u);

    Units copy = units;
    EXPECT_EQ(units.erase(TextStyle::MARGIN), 1u);
    EXPECT_EQ(units.erase(TextStyle::MARGIN), 0u);
    EXPECT_EQ(units.find(TextStyle::MARGIN), units.end());
    EXPECT_EQ(units.count(TextStyle::MARGIN), 0u);
    units.find(TextStyle::PADDING)->second.value = 7;
    // The copy still has MARGIN (105) and the old PADDING value, so it shares nothing with its
    // source.
    EXPECT_EQ(keys(copy), (std::vector<int>{100, 105, 114, 118}));
    EXPECT_DOUBLE_EQ(copy.find(TextStyle::PADDING)->second.value, 1.0);

    // Assignment replaces the whole content: 105, which only the copy still had, is gone.
    copy = units;
    EXPECT_EQ(keys(copy), (std::vector<int>{100, 114, 118}));
    copy.clear();
    EXPECT_TRUE(copy.empty());
    EXPECT_EQ(copy.begin(), copy.end());
    // A key outside the lengths is refused.
    EXPECT_FALSE(copy.emplace(static_cast<TextStyle::Style>(99), TextStyle::Unit()).second);
    EXPECT_TRUE(copy.empty());
}

} // namespace
