/*
 * Runs the painter over one laid-out paragraph and checks what a prepared page holds: its rows,
 * the marks listed on it, the live selection and the areas found under points. A test sets the
 * page cursors, and marks if it needs them, then calls preparePageByPageIndex, which builds the
 * lines and fills the stress list of each side. An element's area is its number less the page's
 * first element, so element 14 is area 2 of the page that starts at 12.
 */
#include "reader/engine/api/StressType.h"
#include "reader/engine/stress/TextSelection.h"
#include "tests/reader/engine/paint/PaintFixture.h"

#include <QPoint>

#include <algorithm>

namespace {

// Compares addresses, so it looks for this very object; another mark with the same range would not
// count.
bool listed(const TextPage& page, AbstractTextStressBase* entry)
{
    return std::find(page.stresses.begin(), page.stresses.end(), entry) != page.stresses.end();
}

// Twenty wide characters: ten to a row, one row to a page.
class PagePaintServiceTest : public PaintFixture {
protected:
    PagePaintServiceTest()
    {
        facade.add(ParagraphMaker::make(0, 0, "一二三四五六七八九十甲乙丙丁戊己庚辛壬癸子丑寅卯"), &data);
        // Element 2 is the first character, so page 0 covers elements 2..11, page 1 covers 12..21
        // and page 2 starts at 22.
        pageStarts({2, 12, 22});
    }
};

TEST_F(PagePaintServiceTest, SinglePageIsBuiltAndGetsOnlyItsOwnMarks)
{
    TextStress* onLeft = mark(StressHighlight, 3, 5);
    TextStress* onNext = mark(StressUnderline, 14, 15);
    // Begun before the page: its last letter is the page's first.
    mark(StressHighlight, 0, 2);
    // The page shown runs from the start of page 0 up to the start of page 1, elements 2..11; -1
    // leaves the right end unset.
    cursors(PageIndexService::SinglePage, 0, 1, -1);
    painter->preparePageByPageIndex();
    const Page& page = *painter->getPage();
    ASSERT_EQ(page.leftPage->lines.size(), 1u);
    EXPECT_EQ(page.leftPage->lines[0]->getText(), "一二三四五六七八九十");
    EXPECT_TRUE(page.rightPage->lines.empty());
    EXPECT_TRUE(listed(*page.leftPage, onLeft));
    EXPECT_FALSE(listed(*page.leftPage, onNext));
    // As the page is painted, the highlights mark the areas they cover and
    // those alone: a letter left marked by a highlight deleted since goes plain.
    page.leftPage->lines[0]->areas[8]->marked = true;
    painter->markHighlightedWords(page.leftPage.get());
    for (int k = 0; k < 10; ++k) {
        // On this page the highlights 0..2 and 3..5 together cover elements 2..5, which are areas
        // 0..3.
        EXPECT_EQ(k <= 3, page.leftPage->lines[0]->areas[k]->marked) << k;
    }
}

TEST_F(PagePaintServiceTest, SpreadIsBuiltOnceEachPrepareWithMarksOnBothSides)
{
    // Elements 10 and 11 end the left page, 12 and 13 open the right one, so this mark belongs in
    // both lists.
    TextStress* across = mark(StressUnderline, 10, 13);
    TextStress* right = mark(StressWaveLine, 15, 16);
    cursors(PageIndexService::DoublePage, 0, 1, 2);
    // The second round would find doubled lines or marks if a prepare added to the earlier page
    // instead of starting over.
    for (int round = 0; round < 2; ++round) {
        painter->preparePageByPageIndex();
        const Page& page = *painter->getPage();
        ASSERT_EQ(page.leftPage->lines.size(), 1u);
        ASSERT_EQ(page.rightPage->lines.size(), 1u);
        EXPECT_EQ(page.rightPage->lines[0]->getText(), "甲乙丙丁戊己庚辛壬癸");
        EXPECT_EQ(page.leftPage->stresses, (std::vector<AbstractTextStressBase*>{across}));
        EXPECT_EQ(page.rightPage->stresses.size(), 2u);
        EXPECT_TRUE(listed(*page.rightPage, across) && listed(*page.rightPage, right));
    }
    // Back to one page: the right side stays empty and unmarked.
    cursors(PageIndexService::SinglePage, 1, 2, -1);
    painter->preparePageByPageIndex();
    EXPECT_TRUE(painter->getPage()->rightPage->lines.empty());
    EXPECT_TRUE(painter->getPage()->rightPage->stresses.empty());
    // The left side now shows page 1, elements 12..21, and so takes over the mark 15..16 that was
    // listed on the right before.
    EXPECT_TRUE(listed(*painter->getPage()->leftPage, right));
}

TEST_F(PagePaintServiceTest, SelectionJoinsTheListsOfThePagesItMeetsOnce)
{
    cursors(PageIndexService::DoublePage, 0, 1, 2);
    painter->preparePageByPageIndex();
    TextPage& left = *painter->getPage()->leftPage;
    TextPage& right = *painter->getPage()->rightPage;
    TextSelection* selection = painter->getSelection();

    // Empty: never listed.
    painter->findSelectionAndToStressList(&left, &left.stresses);
    EXPECT_TRUE(left.stresses.empty());

    QPoint at(0, 0);
    painter->initSelectionParameter(left.lines[0]->areas[2], &at);
    painter->setFixedStartPosition(left.lines[0]->areas[2]);
    EXPECT_EQ(selection->getFixedStartPosition(), left.lines[0]->areas[2]);
    EXPECT_TRUE(selection->isSelected());
    // Two rounds stand for two paints, after which the selection must still be listed once. The
    // call with a null list must leave the page's own list as it is.
    for (int paint = 0; paint < 2; ++paint) {
        painter->findSelectionAndToStressList(&left, &left.stresses);
        painter->findSelectionAndToStressList(&right, &right.stresses);
        painter->findSelectionAndToStressList(&left, nullptr);
    }
    EXPECT_EQ(left.stresses, (std::vector<AbstractTextStressBase*>{selection}));
    // The selection has not left the left page yet, so the search on the right page adds nothing.
    EXPECT_TRUE(right.stresses.empty());

    // With its end on the right page the selection spans both sides, and the next search there
    // lists it.
    selection->setEndPosition(right.lines[0]->areas[1]);
    painter->findSelectionAndToStressList(&right, &right.stresses);
    EXPECT_TRUE(listed(right, selection));

    // Stopping has to clear the selection from both sides' lists, not just from the page where it
    // began.
    painter->stopSelectionThisTextPage();
    EXPECT_TRUE(left.stresses.empty());
    EXPECT_TRUE(right.stresses.empty());
    // The selection object itself lives on with the painter.
    EXPECT_EQ(selection, painter->getSelection());
}

TEST_F(PagePaintServiceTest, HitTestsUseTheReadingAreaOfTheSettings)
{
    cursors(PageIndexService::DoublePage, 0, 1, 2);
    painter->preparePageByPageIndex();
    const Page& page = *painter->getPage();
    // One page is 240 wide; the right page's row begins at 240 + 30.
    const TextLine* rightLine = page.rightPage->lines[0];
    // 4 pixels in is still within the first character, as ten characters share a row of 180
    // pixels.
    QPoint onRight(rightLine->areas[0]->xStart + 4, rightLine->areas[0]->yStart + 2);
    EXPECT_EQ(painter->findElementFromPoint(true, &onRight), rightLine->areas[0]);
    // 239 is the left page's last column, past the row's end at 30 + 180 = 210, so only the
    // inexact hit falls back to the last area.
    QPoint beyondLast(239, page.leftPage->lines[0]->areas[0]->yStart + 2);
    EXPECT_EQ(painter->findElementFromPoint(false, &beyondLast), page.leftPage->lines[0]->areas.back());
    EXPECT_EQ(painter->findElementFromPoint(true, &beyondLast), nullptr);
    EXPECT_EQ(painter->findElementFromPoint(false, nullptr), nullptr);

    Stress across;
    across.setTextStart(Position::makeStaticNumber(0, 0, 5));
    across.setTextEnd(Position::makeStaticNumber(0, 0, 20));
    const QPair<ElementArea*, ElementArea*> ends = painter->findElementForBothEnd(&across);
    // The left page starts at element 2 and the right one at 12, so element 5 is area 3 and
    // element 20 is area 8.
    EXPECT_EQ(ends.first, page.leftPage->lines[0]->areas[3]);
    EXPECT_EQ(ends.second, rightLine->areas[8]);
}

}  // namespace
