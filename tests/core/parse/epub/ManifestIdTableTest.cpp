/*
 * Checks the table that maps a manifest item's id to its index: add() refuses an id it already
 * holds, find() gives the index or nullopt, and clear() empties the table for reuse.
 */
#include "core/parse/epub/ManifestIdTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

TEST(ManifestIdTableTest, EveryIdOfALongManifestFindsItsItem)
{
    // Enough ids, alike but for their numbers, to grow the table many times.
    constexpr std::uint32_t Count = 20000;
    ManifestIdTable table;
    for (std::uint32_t index = 0; index < Count; ++index) {
        ASSERT_TRUE(table.add("epub-" + std::to_string(index), index));
    }
    EXPECT_EQ(table.size(), Count);
    // Looked up only after the last add, so ids stored early must have survived the later growth.
    for (std::uint32_t index = 0; index < Count; ++index) {
        ASSERT_EQ(table.find("epub-" + std::to_string(index)), std::optional<std::uint32_t>(index)) << index;
    }
}

TEST(ManifestIdTableTest, TheFirstItemOfAnIdWins)
{
    ManifestIdTable table;
    EXPECT_TRUE(table.add("c1", 0));
    EXPECT_TRUE(table.add("c2", 1));
    EXPECT_FALSE(table.add("c1", 2));
    // The empty string is an id like any other.
    EXPECT_TRUE(table.add("", 3));
    EXPECT_FALSE(table.add("", 4));

    EXPECT_EQ(table.size(), 3u);
    EXPECT_EQ(table.find("c1"), std::optional<std::uint32_t>(0));
    EXPECT_EQ(table.find("c2"), std::optional<std::uint32_t>(1));
    EXPECT_EQ(table.find(""), std::optional<std::uint32_t>(3));
}

TEST(ManifestIdTableTest, IdsNoItemHadAreNotFound)
{
    ManifestIdTable table;
    EXPECT_EQ(table.find("c1"), std::nullopt);
    EXPECT_EQ(table.find(""), std::nullopt);

    table.add("item1", 0);
    table.add("item10", 1);
    // Near misses: a prefix, a longer id, another case, a trailing space, nothing and an extra
    // zero.
    for (const char* missing : {"item", "item100", "Item1", "item1 ", "", "item01"}) {
        EXPECT_EQ(table.find(missing), std::nullopt) << missing;
    }

    // A cleared table, as the next package's read starts it, knows none of them.
    table.clear();
    EXPECT_EQ(table.size(), 0u);
    EXPECT_EQ(table.find("item1"), std::nullopt);
    // The id had index 1 before clear(), so accepting 7 shows the old entry is gone.
    EXPECT_TRUE(table.add("item10", 7));
    EXPECT_EQ(table.find("item10"), std::optional<std::uint32_t>(7));
    EXPECT_EQ(table.find("item1"), std::nullopt);
}
