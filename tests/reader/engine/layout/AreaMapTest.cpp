#include "reader/engine/layout/AreaMap.h"
#include "reader/engine/layout/ElementArea.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

std::vector<qint64> numbers(const AreaMap& map)
{
    std::vector<qint64> held;
    for (const auto& entry : map) held.push_back(entry.first);
    return held;
}

}  // namespace

// Areas come mostly in order but not always (a line end may place one
// before its neighbours): the map keeps its numbers sorted and the first
// area entered under a number.
TEST(AreaMapTest, KeepsNumbersInOrderAndTheFirstAreaOfANumber)
{
    ElementArea a, b, c, d;
    AreaMap map;
    map.enter(10, &a);
    map.enter(30, &b);
    map.enter(20, &c);
    map.enter(20, &d);
    map.enter(5, &d);
    EXPECT_EQ(numbers(map), (std::vector<qint64>{5, 10, 20, 30}));
    EXPECT_EQ(map.at(20), &c);
    EXPECT_EQ(map.at(5), &d);
    EXPECT_THROW(map.at(15), std::out_of_range);

    EXPECT_EQ(map.find(15), map.end());
    map.erase(map.find(20));
    EXPECT_EQ(numbers(map), (std::vector<qint64>{5, 10, 30}));
    map[15] = &a;
    EXPECT_EQ(map.at(15), &a);
    EXPECT_EQ(map.size(), 4u);

    map.clear();
    EXPECT_TRUE(map.empty());
    EXPECT_EQ(map.find(10), map.end());
}
