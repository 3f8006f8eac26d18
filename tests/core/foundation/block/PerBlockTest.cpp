/*
 * Runs PerBlock beside a std::map keyed by block number and expects the same answers from both,
 * then checks where it goes its own way. Negative blocks are refused, and entries keep their
 * address while the table grows. Gaps between blocks are not entries: they are neither counted nor
 * iterated.
 */
#include "core/foundation/block/PerBlock.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// The table's entries as (block, entry) pairs in iteration order.
template <typename Table>
std::vector<std::pair<int, std::string>> entries(const Table& table)
{
    std::vector<std::pair<int, std::string>> listed;
    for (const auto& [block, text] : table) {
        listed.emplace_back(block, text);
    }
    return listed;
}

} // namespace

// The step number is appended to the entry's text, so the text tells its history. Block 3 reads
// "0", then "03", is erased at step 4 and comes back at step 7 as "7", which proves that erasing
// drops the old content.
TEST(PerBlockTest, AnswersAsAMapFromBlockToEntryWould)
{
    PerBlock<std::string> table;
    std::map<int, std::string> map;
    // Blocks added out of order and past the end, some of them twice, one
    // removed and added again; every question asked of both after each step.
    const std::vector<std::pair<char, int>> steps = {
        {'+', 3}, {'+', 0}, {'+', 7}, {'+', 3}, {'-', 3}, {'-', 5}, {'+', 5}, {'+', 3}, {'-', 0}, {'+', 1},
    };
    int step = 0;
    for (const auto& [operation, block] : steps) {
        if (operation == '+') {
            table[block] += std::to_string(step);
            map[block] += std::to_string(step);
        } else {
            // Both return the number of entries removed, so erasing block 5 before it was added
            // must give 0.
            EXPECT_EQ(table.erase(block), map.erase(block)) << "step " << step;
        }
        ++step;
        EXPECT_EQ(entries(table), entries(map)) << "step " << step;
        EXPECT_EQ(table.size(), map.size());
        EXPECT_EQ(table.empty(), map.empty());
        // The range goes one below block 0 and past the highest block, 7, so lookups outside the
        // table are asked as well.
        for (int asked = -1; asked <= 9; ++asked) {
            EXPECT_EQ(table.count(asked), map.count(asked)) << asked;
            const auto found = table.find(asked);
            ASSERT_EQ(found != table.end(), map.find(asked) != map.end()) << asked;
            if (found != table.end()) {
                EXPECT_EQ(found->first, asked);
                EXPECT_EQ(found->second, map.at(asked));
                EXPECT_EQ(table.at(asked), map.at(asked));
            } else {
                EXPECT_THROW(table.at(asked), std::out_of_range) << asked;
            }
        }
    }
    // Goes through the const overloads of iteration and find; block 2 was not added in the steps.
    const PerBlock<std::string>& readOnly = table;
    EXPECT_EQ(entries(readOnly), entries(map));
    EXPECT_EQ(readOnly.find(2), readOnly.end());

    table.clear();
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(table.begin(), table.end());
    EXPECT_EQ(table.find(1), table.end());
}

TEST(PerBlockTest, TryEmplaceKeepsAnEntryThatIsThere)
{
    PerBlock<std::unique_ptr<int>> table;
    const auto [made, added] = table.try_emplace(2, std::make_unique<int>(5));
    EXPECT_TRUE(added);
    EXPECT_EQ(made->first, 2);
    EXPECT_EQ(*made->second, 5);
    // The entry made with 5 must survive, and the result must point to it and not to the rejected
    // 6.
    const auto [kept, again] = table.try_emplace(2, std::make_unique<int>(6));
    EXPECT_FALSE(again);
    EXPECT_EQ(*kept->second, 5);
    EXPECT_EQ(table.count(0), 0u);
    EXPECT_EQ(table.size(), 1u);
}

TEST(PerBlockTest, AListMakesItsEntriesTheFirstOfABlockWinning)
{
    const PerBlock<std::string> table{{4, "d"}, {1, "a"}, {4, "e"}};
    EXPECT_EQ(entries(table), (std::vector<std::pair<int, std::string>>{{1, "a"}, {4, "d"}}));
}

TEST(PerBlockTest, ANegativeBlockIsNeverAnEntry)
{
    PerBlock<int> table;
    // A map would make an entry for -1 here; the table throws and stays empty.
    EXPECT_THROW(table[-1], std::out_of_range);
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(table.erase(-1), 0u);
}

TEST(PerBlockTest, EntriesStayInPlaceAsBlocksAreAdded)
{
    PerBlock<std::map<int, int>> table;
    // Taken before the table grows and compared at the end: callers may hold a reference to an
    // entry while other blocks are added.
    std::map<int, int>* first = &table[0];
    (*first)[0] = 7;
    for (int block = 1; block < 1000; ++block) {
        table[block][block] = block;
    }
    // Leaves a wide gap after block 999. The size becomes 1000 + 1 = 1001, as blocks 1000 to 4999
    // are not entries.
    table[5000];
    EXPECT_EQ(&table[0], first);
    EXPECT_EQ(table[0].at(0), 7);
    EXPECT_EQ(table.size(), 1001u);
}
