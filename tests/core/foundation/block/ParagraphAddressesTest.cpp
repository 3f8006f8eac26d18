/*
 * Appends paragraph starts to ParagraphAddresses and checks what it keeps: one offset for an
 * index, the first one given, listed by rising index whatever the order of appending. Lookups are
 * checked for recorded indices as well as for absent ones.
 */
#include "core/foundation/block/ParagraphAddresses.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Entries = std::vector<std::pair<long long, long long>>;

// Lists the pairs in iteration order, so one comparison checks the order as well as the content.
Entries entriesOf(const ParagraphAddresses& addresses)
{
    Entries entries;
    for (const auto& [paragraph, offset] : addresses) {
        entries.emplace_back(paragraph, offset);
    }
    return entries;
}

TEST(ParagraphAddresses, KeepsTheFirstStartOfEachIndexInIndexOrder)
{
    struct Case {
        const char* what;
        Entries appended;
        Entries kept;
    };
    // In the last case 1 at 11 and 4 at 41 come after 1 at 10 and 4 at 40, so they are dropped,
    // while 0, appended late, moves to the front.
    const std::vector<Case> cases = {
        {"nothing", {}, {}},
        {"in order", {{0, 0}, {1, 10}, {2, 14}}, {{0, 0}, {1, 10}, {2, 14}}},
        {"gaps between indices", {{0, 0}, {5, 8}, {9, 30}}, {{0, 0}, {5, 8}, {9, 30}}},
        {"an index repeated at once", {{0, 0}, {0, 4}, {1, 10}}, {{0, 0}, {1, 10}}},
        {"a block encoded again", {{0, 0}, {1, 10}, {2, 20}, {0, 3}, {1, 13}, {2, 23}, {3, 33}},
         {{0, 0}, {1, 10}, {2, 20}, {3, 33}}},
        {"indices out of order", {{4, 40}, {1, 10}, {3, 30}, {1, 11}, {0, 0}, {4, 41}},
         {{0, 0}, {1, 10}, {3, 30}, {4, 40}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParagraphAddresses addresses;
        for (const auto& [paragraph, offset] : c.appended) {
            addresses.append(paragraph, offset);
        }
        EXPECT_EQ(entriesOf(addresses), c.kept);
        EXPECT_EQ(addresses.size(), c.kept.size());
        EXPECT_EQ(addresses.empty(), c.kept.empty());
    }
}

TEST(ParagraphAddresses, FindsRecordedParagraphsOnly)
{
    const ParagraphAddresses addresses{{0, 0}, {2, 20}, {3, 26}, {7, 90}};
    for (const auto& [paragraph, offset] : Entries{{0, 0}, {2, 20}, {3, 26}, {7, 90}}) {
        const long long* found = addresses.find(paragraph);
        ASSERT_NE(found, nullptr) << paragraph;
        EXPECT_EQ(*found, offset) << paragraph;
    }
    // These lie before the first index, in the gaps between recorded ones and past the last. A
    // lookup must answer null for them, not the nearest neighbour.
    for (long long absent : {-1LL, 1LL, 4LL, 6LL, 8LL}) {
        EXPECT_EQ(addresses.find(absent), nullptr) << absent;
    }
    EXPECT_EQ(ParagraphAddresses().find(0), nullptr);
}

} // namespace
