#include "tests/support/BlockDataDecoder.h"

#include <gtest/gtest.h>

namespace {

const auto units = BlockDataDecoder::units;

using Events = std::vector<std::string>;

TEST(BlockDataDecoder, TellsAttributeListsFromTextAfterAKindBegin)
{
    // After a kind-begin: 0 is an empty list; 1 and an odd id a list; 1 and an
    // even unit a text entry.
    EXPECT_EQ(BlockDataDecoder::decode(units({30, 25, 0, 1, 2, 'x'})),
              (Events{"begin 25", "attrs {}", "text \"x\""}));
    EXPECT_EQ(BlockDataDecoder::decode(units({30, 53, 1, 1, 7, 1, 2, 0, 0, 31, 53})),
              (Events{"begin 53", "attrs {1=7 2=0}", "end 53"}));
    EXPECT_EQ(BlockDataDecoder::decode(units({30, 17, 1, 2, 'y', 31, 17})),
              (Events{"begin 17", "text \"y\"", "end 17"}));
    EXPECT_EQ(BlockDataDecoder::decode(units({30, 0xFF, 60, 0})), (Events{"begin -1", "style {}"}));
}

TEST(BlockDataDecoder, ReadsStyleValuesByKey)
{
    // 58 (':') and 59 (';') are plain numbers after a number key.
    EXPECT_EQ(BlockDataDecoder::decode(units({60, 30, 6, ':', 59, ';', 12, ':', 58, ';', 110, ':', '1', '.', '5',
                                              0xFFFF, ';'})),
              (Events{"style {6=59 12=58 110=1.5(undefined)}"}));
    EXPECT_EQ(BlockDataDecoder::decode(units({60, 10, 51, ':', 0xFFE4, 'x', ';'})),
              (Events{"style {51=\xE4x}"}));
}

TEST(BlockDataDecoder, MarksParagraphStarts)
{
    const std::string block = units({30, 51, 1, 2, 'a', 30, 51});
    EXPECT_EQ(BlockDataDecoder::decode(block, {{0, 0}, {1, 10}, {2, 14}}),
              (Events{"paragraph 0", "begin 51", "text \"a\"", "paragraph 1", "begin 51", "paragraph 2"}));
    EXPECT_EQ(BlockDataDecoder::decode(block, {{0, 2}}).back(), "error at 14: paragraph 0 starts at 2, not at an entry");
}

TEST(BlockDataDecoder, CountsElementsAsThePaginatorDoes)
{
    // Paragraph 0: begin, style, three characters, a shown image, a run begin
    // with its attribute list, a hidden image; run ends count nothing. Paragraph
    // 1 is a table row: nothing in it counts. Paragraph 2 is empty.
    const std::string block =
        units({30, 51, 60, 0, 1, 6, 'a', 'b', 'c', 15, 0, 2, 'p', 30, 53, 1, 1, 7, 0, 15, 1, 2, 'q', 31, 53}) +
        units({30, 82, 60, 0, 30, 81, 0, 1, 2, 'x', 31, 81});
    const auto shown = [](unsigned int image) { return image == 0; };
    EXPECT_EQ(BlockDataDecoder::elementCounts(block, {{0, 0}, {1, 50}, {2, 74}}, shown),
              (std::map<long long, long long>{{0, 7}, {1, 0}, {2, 0}}));
    // Counting stops where decoding does.
    EXPECT_EQ(BlockDataDecoder::elementCounts(block.substr(0, 14), {{0, 0}}, shown),
              (std::map<long long, long long>{{0, 2}}));
}

TEST(BlockDataDecoder, ReportsMalformedData)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {units({1, 4, 'a'}), "error at 4: text longer than the block"},
        {units({1, 3, 'a', 'b'}), "error at 4: odd text length 3"},
        {units({2}), "error at 0: unknown entry code 2"},
        {units({60, 6, 14, ':', 1}), "error at 8: unknown style key 14"},
        {units({60, 6, 0, ':', 1}), "error at 10: style item 0 without ';'"},
        {units({30}), "error at 2: block ends inside an entry"},
        {units({30, 53, 1, 1, 7, 2}), "error at 12: attribute flag 2"},
    };
    for (const auto& c : cases) {
        const Events events = BlockDataDecoder::decode(c.first);
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back(), c.second);
    }
}

} // namespace
