/*
 * Checks how a range of text becomes shapes on a page: whether it touches the page, which
 * rectangles cover it, which area answers a position, and which letters are flagged. Records made
 * from a start and an end number are wrapped in a TextStress and measured against three lines that
 * the fixture lays out before a test runs. The last test takes the selection through its states in
 * order: empty, started, extended and cleared.
 */
#include "reader/engine/api/StressType.h"
#include "reader/engine/stress/TextSelection.h"
#include "reader/engine/stress/TextStress.h"
#include "tests/reader/engine/support/PageFixture.h"

#include <gtest/gtest.h>

using namespace PageFixture;

namespace {

Stress makeRecord(int type, qint64 start, qint64 end)
{
    Stress stress;
    stress.stressType = type;
    stress.setTextStart(start);
    stress.setTextEnd(end);
    return stress;
}

// Paragraph 1 of block 0: line 0 holds elements 10..19, line 1 holds 20..29;
// paragraph 2 holds elements 0..5 on line 2. The page runs from (0,1,10) to (0,3,0).
class StressGeometryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        addLine(page, 0, 1, 10, "abcdefghij");
        addLine(page, 0, 1, 20, "klmnopqrst");
        addLine(page, 0, 2, 0, "uvwxyz");
        setRange(page, 0, 1, 10, 3, 0);
    }

    bool intersects(qint64 start, qint64 end)
    {
        // The record sits on the stack and is lent by address, so it has to stay alive as long as
        // the TextStress that wraps it.
        Stress record = makeRecord(StressUnderline, start, end);
        TextStress stress(&record);
        return stress.intersects(&page.start->position, &page.end->position);
    }

    TextPage page;
};

TEST_F(StressGeometryTest, IntersectsOnlyWhatTouchesThePageRange)
{
    // The results fit one rule: start < page end and end >= page start. The page runs from 100010
    // to 300000, so an end of 100009 misses it and 100010 touches it, while a start of 300000 is
    // already past it.
    struct Case {
        qint64 start, end;
        bool expected;
    } cases[] = {
        {number(0, 0, 1), number(0, 1, 9), false},   // wholly before the page
        {number(0, 0, 1), number(0, 1, 10), true},   // ends on the first element
        {number(0, 0, 1), number(0, 3, 0), true},    // ends at the page's end cursor
        {number(0, 0, 1), number(0, 4, 0), true},    // covers the page
        {number(0, 1, 15), number(0, 1, 16), true},  // inside
        {number(0, 3, 0), number(0, 3, 5), false},   // starts at the end cursor
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, intersects(c.start, c.end)) << c.start << " " << c.end;
    }
}

TEST_F(StressGeometryTest, RectangleOfOneLineSpansItsAreasInsideTheTextBand)
{
    Stress record = makeRecord(StressHighlight, number(0, 1, 12), number(0, 1, 14));
    TextStress stress(&record);
    const auto rectangles = stress.makeRectangle(&page.lines);
    ASSERT_EQ(1u, rectangles.size());
    const TextLine* line = page.lines[0];
    // Letters are 10 wide and the line begins with element 10 at x 0. Element 12 therefore starts
    // at 20 and element 14 ends at 49; right and bottom are the last pixels inside, hence the
    // minus one.
    EXPECT_EQ((AbstractTextStressBase::Rectangle{20, line->textTop, 49, line->textBottom - 1}), rectangles[0]);
}

TEST_F(StressGeometryTest, StressFromAnEarlierPageBeginsAtThePagesFirstArea)
{
    // Empty lines at the top do not hide that the stress began earlier.
    TextPage withGap;
    addEmptyLine(withGap);
    addLine(withGap, 0, 1, 10, "abcdefghij");
    addLine(withGap, 0, 1, 20, "klmnopqrst");
    for (TextPage* p : {&page, &withGap}) {
        // The start, in paragraph 0, is on no line of this page, so the first rectangle begins at
        // x 0 and runs to the line's end, 99. Element 22 is the third letter of the next line and
        // ends at 29. The empty line adds no rectangle.
        Stress record = makeRecord(StressHighlight, number(0, 0, 3), number(0, 1, 22));
        TextStress stress(&record);
        const auto rectangles = stress.makeRectangle(&p->lines);
        ASSERT_EQ(2u, rectangles.size());
        EXPECT_EQ(0, rectangles[0][0]);
        EXPECT_EQ(99, rectangles[0][2]);
        EXPECT_EQ(0, rectangles[1][0]);
        EXPECT_EQ(29, rectangles[1][2]);
    }
}

TEST_F(StressGeometryTest, StressEndingOnALaterPageRunsToEveryLineEnd)
{
    // Element 25 is the sixth letter of its line, so the rectangle starts at x 50. The last line
    // has six letters and ends at 59, and the first line, wholly before the start, gives nothing.
    Stress record = makeRecord(StressUnderline, number(0, 1, 25), number(0, 9, 0));
    TextStress stress(&record);
    const auto rectangles = stress.makeRectangle(&page.lines);
    ASSERT_EQ(2u, rectangles.size());
    EXPECT_EQ(50, rectangles[0][0]);
    EXPECT_EQ(99, rectangles[0][2]);
    EXPECT_EQ((AbstractTextStressBase::Rectangle{0, page.lines[2]->textTop, 59, page.lines[2]->textBottom - 1}),
              rectangles[1]);
    // A stress that starts after the last area gives no rectangle at all.
    Stress after = makeRecord(StressUnderline, number(0, 5, 0), number(0, 6, 0));
    EXPECT_TRUE(TextStress(&after).makeRectangle(&page.lines).empty());
}

TEST_F(StressGeometryTest, PositionFindsAreasAndThePagesEdges)
{
    auto at = [&](qint64 n) {
        Position p;
        p.fromNumber(n);
        return AbstractTextStress::position(&page.lines, &p);
    };
    EXPECT_EQ(page.lines[0]->areas[0], at(number(0, 0, 50)));  // before the page
    EXPECT_EQ(nullptr, at(number(0, 2, 6)));                     // after the last area
    for (int e = 10; e < 30; ++e) {                              // both halves of long lines
        ASSERT_NE(nullptr, at(number(0, 1, e))) << e;
        EXPECT_EQ(number(0, 1, e), at(number(0, 1, e))->position.getCurrentNumber());
    }
    EXPECT_EQ(page.lines[2]->areas[5], at(number(0, 2, 5)));
    // With no lines there is no first area to fall back on, so even a position before any text
    // gives null.
    std::vector<TextLine*> none;
    Position p(0, 1, 10);
    EXPECT_EQ(nullptr, AbstractTextStress::position(&none, &p));
}

TEST_F(StressGeometryTest, MarkingSetsFlagsOnlyForHighlights)
{
    struct Case {
        int type;
        qint64 from;
        qint64 to;
    } cases[] = {{StressUnderline, number(0, 1, 18), number(0, 1, 21)},
                 {StressWaveLine, number(0, 1, 18), number(0, 1, 21)},
                 {StressHighlight, number(0, 1, 18), number(0, 1, 21)},
                 {StressHighlightNote, number(0, 1, 18), number(0, 1, 21)},
                 // Begun on an earlier page: its letters here are marked too.
                 {StressHighlight, number(0, 0, 1), number(0, 1, 21)}};
    for (const Case& c : cases) {
        // The cases share the page's lines, so the flags are cleared first and a case is judged by
        // its own marking alone.
        for (TextLine* line : page.lines) {
            for (ElementArea* area : line->areas) area->marked = false;
        }
        Stress record = makeRecord(c.type, c.from, c.to);
        TextStress(&record).markStress(&page.lines);
        const bool highlight = c.type == StressHighlight || c.type == StressHighlightNote;
        for (TextLine* line : page.lines) {
            for (ElementArea* area : line->areas) {
                const qint64 n = area->position.getCurrentNumber();
                // Both ends count: from 18 to 21 the flagged letters are 18 and 19 on the first
                // line, 20 and 21 on the second.
                EXPECT_EQ(highlight && c.from <= n && n <= c.to, area->marked) << c.type << " at " << n;
            }
        }
    }
}

TEST_F(StressGeometryTest, SelectionFollowsItsAreas)
{
    TextSelection selection;
    EXPECT_TRUE(selection.isEmpty());
    EXPECT_EQ(nullptr, selection.getStartPosition());
    selection.setStartPosition(page.lines[0]->areas[1]);  // empty: no change
    selection.setEndPosition(page.lines[0]->areas[1]);
    EXPECT_TRUE(selection.isEmpty());
    EXPECT_EQ(nullptr, selection.getEndArea(&page.lines));

    // Only this call starts a selection; the setters above did nothing while it was empty. Here it
    // begins at element 12.
    selection.initSelectionParameter(page.lines[0]->areas[2]);
    EXPECT_TRUE(selection.isSelected());
    selection.setEndPosition(page.lines[1]->areas[3]);
    // A null area leaves the end where it was, at element 23.
    selection.setEndPosition(nullptr);
    EXPECT_EQ(number(0, 1, 12), selection.getStartPosition()->getCurrentNumber());
    EXPECT_EQ(number(0, 1, 23), selection.getEndPosition()->getCurrentNumber());
    EXPECT_EQ(2u, selection.makeRectangle(&page.lines).size());
    EXPECT_TRUE(selection.intersects(&page.start->position, &page.end->position));

    selection.getStress()->stressType = StressHighlightNote;
    selection.getStress()->commentcontent = "note";
    selection.setTextSelectionStyle("#3399ff");
    // Clearing puts the type back to StressHighlight and empties the note, but the selection
    // colour set just before outlasts it.
    selection.clear();
    EXPECT_FALSE(selection.isSelected());
    EXPECT_TRUE(selection.isEmpty());
    EXPECT_EQ(StressHighlight, selection.getStress()->stressType);
    EXPECT_EQ("", selection.getStress()->commentcontent);
    EXPECT_EQ("#3399ff", selection.getTextSelectionColour());
    EXPECT_EQ("", selection.getStress()->background);  // the palette index is left to marks
}

}  // namespace
