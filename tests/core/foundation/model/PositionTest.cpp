/*
 * Checks how block, paragraph and element indices are packed into single numbers that sort in
 * reading order. The full number is block * 10^11 + paragraph * 10^5 + element, and the
 * block-paragraph number is block * 10^11 + paragraph. A table of cases runs in both directions,
 * packing and unpacking. A shorter key with a factor of 100000 is tested separately, down to the
 * limit of a 32-bit int.
 */
#include "core/foundation/model/Position.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct PositionCase {
    int block;
    int paragraph;
    int element;
    std::int64_t number;
    std::int64_t blockParagraph;
};

// For 2, 3, 4 the number is 200000000000 + 300000 + 4 = 200000300004. Paragraph and element each
// have five decimal digits, so 99999 is the largest that does not run into the next index. The row
// of -1 makes every part negative.
const PositionCase positionCases[] = {
    {0, 0, 0, 0, 0},
    {2, 3, 4, 200000300004LL, 200000000003LL},
    {1, 30000, 5, 103000000005LL, 100000030000LL},
    {21473, 99999, 99999, 2147309999999999LL, 2147300000099999LL},
    {-1, -1, -1, -100000100001LL, -100000000001LL},
};

class PositionTable : public ::testing::TestWithParam<PositionCase> {};

} // namespace

TEST_P(PositionTable, PacksIndicesIntoNumbers)
{
    const PositionCase& c = GetParam();
    const Position position(c.block, c.paragraph, c.element);
    EXPECT_EQ(position.getCurrentNumber(), c.number);
    EXPECT_EQ(position.getBlockParagraphNumber(), c.blockParagraph);
    EXPECT_EQ(Position::makeStaticNumber(c.block, c.paragraph, c.element), c.number);
}

TEST_P(PositionTable, UnpacksNumberIntoIndices)
{
    const PositionCase& c = GetParam();
    // Starts from values no case uses, so an index that fromNumber failed to set would show.
    Position position(7, 7, 7);
    position.fromNumber(c.number);
    EXPECT_EQ(position.getBlockIndex(), c.block);
    EXPECT_EQ(position.getParagraphIndex(), c.paragraph);
    // For -100000100001, division that truncates toward zero gives -1 with -100001 left, then -1
    // with -1 left; rounding down would give -2 for the block.
    EXPECT_EQ(position.getElementIndex(), c.element);
    EXPECT_EQ(position.getCurrentNumber(), c.number);
    EXPECT_EQ(position.getBlockParagraphNumber(), c.blockParagraph);
}

INSTANTIATE_TEST_SUITE_P(Cases, PositionTable, ::testing::ValuesIn(positionCases));

TEST(Position, DefaultIsTheStartOfTheBook)
{
    const Position position;
    EXPECT_EQ(position.getBlockIndex(), 0);
    EXPECT_EQ(position.getParagraphIndex(), 0);
    EXPECT_EQ(position.getElementIndex(), 0);
    EXPECT_EQ(position.getCurrentNumber(), 0);
    EXPECT_EQ(position.getBlockParagraphNumber(), 0);
}

TEST(Position, SettersKeepNumbersInStep)
{
    Position position;
    position.setBlockIndex(2);
    position.setParagraphIndex(3);
    position.setElementIndex(4);
    // Both numbers must reflect all three setters, whichever was called last.
    EXPECT_EQ(position.getCurrentNumber(), 200000300004LL);
    EXPECT_EQ(position.getBlockParagraphNumber(), 200000000003LL);

    Position copy;
    copy.setPosition(&position);
    EXPECT_EQ(copy.getCurrentNumber(), 200000300004LL);
    // A null position is ignored and the earlier values stay.
    copy.setPosition(nullptr);
    EXPECT_EQ(copy.getCurrentNumber(), 200000300004LL);

    copy.setPosition(-1, -1, -1);
    EXPECT_EQ(copy.getCurrentNumber(), -100000100001LL);
}

TEST(Position, NumbersFollowReadingOrder)
{
    EXPECT_LT(Position::makeStaticNumber(0, 99999, 99999), Position::makeStaticNumber(1, 0, 0));
    // 100000499999 against 100000500000: the last element of a paragraph comes just before the
    // first of the next.
    EXPECT_LT(Position::makeStaticNumber(1, 4, 99999), Position::makeStaticNumber(1, 5, 0));
    EXPECT_LT(Position::makeStaticNumber(-1, -1, -1), Position::makeStaticNumber(0, 0, 0));
}

TEST(Position, ShortBlockParagraphKey)
{
    // 3 * 100000 + 17. This is not the value getBlockParagraphNumber gives for the same indices,
    // so the two must not be mixed.
    EXPECT_EQ(Position::makeBlockParagraphNumber(3, 17), 300017);
    int block = -1;
    int paragraph = -1;
    Position::makeBlockParagraphNumber(300017, &block, &paragraph);
    EXPECT_EQ(block, 3);
    EXPECT_EQ(paragraph, 17);

    // 21474 * 100000 + 83647 is exactly the largest 32-bit int, so a larger paragraph in this
    // block would no longer fit.
    EXPECT_EQ(Position::makeBlockParagraphNumber(21474, 83647), 2147483647);
    Position::makeBlockParagraphNumber(2147483647, &block, &paragraph);
    EXPECT_EQ(block, 21474);
    EXPECT_EQ(paragraph, 83647);
}

TEST(Position, IndicesOutOfBoundsDoNotOverflow)
{
    // Meaningless numbers, but computed without undefined behaviour.
    const Position huge(2147483647, 2147483647, 2147483647);
    EXPECT_NE(huge.getCurrentNumber(), 0);
    EXPECT_NE(Position::makeBlockParagraphNumber(2147483647, 2147483647), 0);
}
