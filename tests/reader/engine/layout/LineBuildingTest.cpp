/*
 * Checks how a paragraph is cut into lines: where a line starts, what it holds, how tall it is and
 * which flags it carries. Most tests style a paragraph with para and hand it to lines, which
 * starts each line at the nextElement of the one before and passes on the last area so that the
 * chain continues. The expected numbers follow from a row of 180 pixels, with 18 for a wide
 * character and 9 for an ASCII one. The page owns the lines, so the returned pointers hold only
 * until it is cleared.
 */
#include "tests/reader/engine/layout/LayoutFixture.h"

namespace {

using LineBuildingTest = LayoutFixture;

TEST_F(LineBuildingTest, FirstLineIsIndentedByTwoCellsWhateverTheIndentUnit)
{
    // Either unit must give 36 pixels, two wide characters of 18. That leaves 144 on the first
    // row, room for 8 of the 12 characters; the other 4 start the next line at 0.
    for (const TextStyle::Unit indent : {TextStyle::Unit(2, TextStyle::EM_100), TextStyle::Unit(1, TextStyle::PIXEL)}) {
        page.clear();
        TextParagraphService* p =
            para("一二三四五六七八九十甲乙", [&](QTTextStyle* s) { s->textIndent = indent; }, 0);
        const std::vector<TextLine*> result = lines(p);
        ASSERT_EQ(result.size(), 2u);
        EXPECT_EQ(result[0]->areas.front()->xStart, 36);
        EXPECT_EQ(text(result[0]), "一二三四五六七八");
        EXPECT_EQ(result[1]->areas.front()->xStart, 0);
        EXPECT_EQ(text(result[1]), "九十甲乙");
    }
}

TEST_F(LineBuildingTest, MarginsLineHeightAndBreaksMakeTheLineHeights)
{
    // The literal is split because a hex escape takes in every hex digit after it: joined up,
    // \x01cd would be read as a single character code.
    TextParagraphService* p = para("ab\x01" "cd\nef", [](QTTextStyle* s) {
        s->marginTop = TextStyle::Unit(10, TextStyle::PIXEL);
        s->marginBottom = TextStyle::Unit(6, TextStyle::PIXEL);
        s->marginLeft = TextStyle::Unit(20, TextStyle::PIXEL);
        // A line height of 30 over a text size of 18 adds 12 pixels to each line. The top margin
        // goes to the first line and the bottom margin to the last, which makes the heights 40, 30
        // and 36.
        s->lineHeight = TextStyle::Unit(30, TextStyle::PIXEL);
    });
    const std::vector<TextLine*> result = lines(p);
    ASSERT_EQ(result.size(), 3u);
    // First line: top margin, extra leading 12, then the reading text size for the break.
    EXPECT_TRUE(result[0]->endsWithBreak);
    EXPECT_EQ(result[0]->bottom, 10 + 12 + 18);
    EXPECT_EQ(result[0]->areas.front()->xStart, 20);
    // A line feed after characters ends the line the ordinary way.
    EXPECT_TRUE(result[1]->endsWithBreak);
    EXPECT_EQ(text(result[1]), "cd");
    EXPECT_EQ(result[1]->bottom, 12 + 18);
    // The last line takes the bottom margin.
    EXPECT_EQ(text(result[2]), "ef");
    EXPECT_EQ(result[2]->bottom, 12 + 18 + 6);
    EXPECT_EQ(result[2]->marginBottom, 6);
}

TEST_F(LineBuildingTest, LoneLineFeedGivesABreakLineOfTheTextSize)
{
    const std::vector<TextLine*> result = lines(para("\n"));
    ASSERT_EQ(result.size(), 1u);
    // A break with nothing before it must still give a line with a height, or the blank row would
    // vanish from the page.
    EXPECT_TRUE(result[0]->endsWithBreak);
    EXPECT_TRUE(result[0]->areas.empty());
    EXPECT_EQ(result[0]->bottom, 18);
}

TEST_F(LineBuildingTest, AreasChainAcrossLinesAndEnterTheAreaMap)
{
    const std::vector<TextLine*> result = lines(para("一二三四五六七八九十甲乙"));
    ASSERT_EQ(result.size(), 2u);
    EXPECT_EQ(result[0]->areas.back()->nextArea, result[1]->areas.front());
    EXPECT_EQ(result[1]->areas.front()->previousArea, result[0]->areas.back());
    // One entry for each character. This map belongs to the facade's page, not to the fixture's
    // own page that holds the lines.
    EXPECT_EQ(facade.page.areaMap.size(), 12u);
    // Ten wide characters use up the 180 pixels, so the first line is full. The second ends with
    // its paragraph, with room to spare.
    EXPECT_TRUE(result[0]->full);
    EXPECT_FALSE(result[1]->full);
}

TEST_F(LineBuildingTest, ImageOnlyParagraphGivesOneLinePerImageAndSkipsUnknownSizes)
{
    // The second number of the key counts images from 0, so the middle image, {0, 1}, is the one
    // without a size.
    data.imageSizes[{0, 0}] = {100, 50};
    data.imageSizes[{0, 2}] = {360, 90};  // wider than the row
    const std::vector<TextLine*> result = lines(para("\x02\x02\x02"));
    ASSERT_EQ(result.size(), 3u);
    EXPECT_EQ(result[0]->areas.size(), 1u);
    EXPECT_EQ(result[0]->bottom, 50);
    EXPECT_TRUE(result[1]->areas.empty());  // no size known: skipped
    ASSERT_EQ(result[2]->areas.size(), 1u);
    // Halved to fit, 360 to 180, and the height with it, 90 to 45, so the proportions hold.
    EXPECT_EQ(result[2]->areas[0]->width, 180);
    EXPECT_EQ(result[2]->areas[0]->height, 45);
}

TEST_F(LineBuildingTest, InlineImageWiderThanTheRoomStartsTheNextLineAndCountsLikeText)
{
    data.imageSizes[{0, 0}] = {100, 40};
    // Still number 1 although letters stand between the two images: text does not move the count
    // on.
    data.imageSizes[{0, 1}] = {400, 100};
    TextParagraphService* p = para("abcdefghij\x02xy\x02", [](QTTextStyle* s) {
        s->marginTop = TextStyle::Unit(4, TextStyle::PIXEL);
    });
    const std::vector<TextLine*> result = lines(p);
    ASSERT_EQ(result.size(), 3u);
    // The letters take 90 pixels, and the image needs 100 where 90 are left.
    EXPECT_EQ(text(result[0]), "abcdefghij");
    EXPECT_TRUE(result[0]->full);
    // The image opens the next line; the line is as tall as its image plus its margin.
    EXPECT_EQ(result[1]->areas.front()->width, 100);
    EXPECT_EQ(text(result[1]), "xy");
    // The top margin of 4 is not in this height, as this is not the paragraph's first line.
    EXPECT_EQ(result[1]->bottom, 40);
    // One wider than the whole row is scaled to it.
    EXPECT_EQ(result[2]->areas.front()->width, 180);
    EXPECT_EQ(result[2]->areas.front()->height, 45);
    EXPECT_EQ(result[2]->bottom, 45);
}

TEST_F(LineBuildingTest, LineWithAnInlineImageKeepsItsMarginsAndLeading)
{
    data.imageSizes[{0, 0}] = {100, 40};
    // Split because a and b are hex digits too and would join the escape.
    const std::vector<TextLine*> result = lines(para("\x02" "ab", [](QTTextStyle* s) {
        s->marginTop = TextStyle::Unit(4, TextStyle::PIXEL);
        s->marginBottom = TextStyle::Unit(6, TextStyle::PIXEL);
        s->lineHeight = TextStyle::Unit(30, TextStyle::PIXEL);
    }));
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(text(result[0]), "ab");
    // Top margin, extra leading 30 - 18, the image as the tallest element, bottom margin.
    EXPECT_EQ(result[0]->bottom, 4 + 12 + 40 + 6);
}

TEST_F(LineBuildingTest, RuleParagraphIsOneLineOfTheStyleHeight)
{
    // The kind, 75, makes this a rule. It has no areas to take a height from, so the style's 3
    // pixels decide.
    const std::vector<TextLine*> result =
        lines(para("", [](QTTextStyle* s) { s->height = TextStyle::Unit(3, TextStyle::PIXEL); }, 0, 75));
    ASSERT_EQ(result.size(), 1u);
    EXPECT_TRUE(result[0]->rule);
    EXPECT_EQ(result[0]->bottom, 3);
    EXPECT_TRUE(result[0]->areas.empty());
}

TEST_F(LineBuildingTest, PageEndInsideAWordAddsAHyphenOnlyBetweenLetters)
{
    struct Case {
        const char* text;
        // Characters start at element 2, so 2 + 15 puts 15 of them on the line. The element at
        // this index is the first one left off.
        int endAt;  // element index where the page ends
        const char* expected;
    };
    for (const Case& c : {Case{"abcdefghijklmnopqrst", 2 + 15, "abcdefghijklmno-"},
                          // With room left the word broke where its dictionary allows.
                          Case{"abcdefghijklmnopqrst", 2 + 14, "abcdefghijklmn-"},
                          Case{"abcdefghijklmn pqrst", 2 + 15, "abcdefghijklmn "},
                          Case{"abcdefghijklmno,qrst", 2 + 16, "abcdefghijklmno,"},
                          Case{"abcdefghijklm\xC3\xA9qrst", 2 + 14, "abcdefghijklm\xC3\xA9-"},
                          Case{"abcdefghijklm中qrst", 2 + 14, "abcdefghijklm中"}}) {
        page.clear();
        // Clearing the fixture's page does not empty this map, which would go on pointing at the
        // released areas of the case before, under numbers that this case uses again.
        facade.page.areaMap.clear();
        TextParagraphService* p = para(c.text);
        ElementPosition end;
        end.init(p, c.endAt);
        TextLine* line = service->processTextLineInternal(&page, nullptr, p, &end, 2, false, false);
        ASSERT_NE(line, nullptr);
        page.lines.push_back(line);
        EXPECT_EQ(text(line), c.expected) << c.text << " at " << c.endAt;
        // The hyphen uses up no element: the next page goes on with the very letter that the break
        // came before.
        EXPECT_EQ(line->nextElement, c.endAt);
    }
}

}  // namespace
