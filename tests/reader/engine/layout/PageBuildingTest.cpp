#include "tests/reader/engine/layout/LayoutFixture.h"
#include "tests/support/qt/MessageCapture.h"

namespace {

class PageBuildingTest : public LayoutFixture {
protected:
    void pages(std::initializer_list<Position> starts)
    {
        int k = 0;
        for (const Position& start : starts) {
            data.pageStarts[{start.getBlockIndex(), k++}] = start;
        }
    }
    void cursors(int left, int right, int rightEnd)
    {
        const PageIndexHandle none;
        const PageIndexHandle l(0, left), r(0, right), e(0, rightEnd);
        facade.pageIndex.setPageIndexLeft(left < 0 ? &none : &l);
        facade.pageIndex.setPageIndexRight(right < 0 ? &none : &r);
        facade.pageIndex.setPageIndexRightEnd(rightEnd < 0 ? &none : &e);
    }
    TextLine* line(int height, bool tableRow = false)
    {
        auto* L = new TextLine();
        L->bottom = height;
        L->endsWithBreak = !tableRow;
        if (tableRow) {
            L->tableRow = page.adopt(new TableRow(0));
            ++page.tableRowCount;
        }
        page.lines.push_back(L);
        page.height += height + (tableRow ? 0 : 10);
        return L;
    }
};

TEST_F(PageBuildingTest, LastPageRunsToTheBooksLastCharacterPastEmptyBlocks)
{
    para("一二三四五六七八九十甲乙", {}, 0);
    para("丙丁", {}, 1);
    data.paragraphCounts[1] = 0;  // an empty last block
    pages({Position(0, 0, 0)});
    for (const auto mode : {PageIndexService::SinglePage, PageIndexService::DoublePage}) {
        facade.page.clear();
        cursors(0, -1, -1);
        ASSERT_TRUE(mode == PageIndexService::SinglePage ? service->prepareSinglePage(&facade.page)
                                                         : service->prepareDoublePage(&facade.page));
        const TextPage& left = *facade.page.leftPage;
        ASSERT_EQ(left.lines.size(), 3u) << mode;
        EXPECT_EQ(left.lines.back()->getText(), "丙丁");
        EXPECT_TRUE(facade.page.rightPage->lines.empty());
    }
}

// The reading area comes from the settings when they change: a window made
// wider lays the next page out in the wider rows. An area set apart from the
// settings holds while they stay the same.
TEST_F(PageBuildingTest, TheNextPageFollowsAChangeOfTheSettings)
{
    para("一二三四五六七八九十甲乙丙丁戊己庚辛壬癸子丑寅卯", {}, 0);
    pages({Position(0, 0, 0)});
    cursors(0, -1, -1);
    auto firstLine = [&] {
        facade.page.clear();
        EXPECT_TRUE(service->prepareSinglePage(&facade.page));
        return facade.page.leftPage->lines.front();
    };
    EXPECT_EQ(firstLine()->areas.size(), 10u);  // the fixture's rows of 180
    EXPECT_EQ(firstLine()->areas.size(), 10u);

    settings.setPageNum(PageIndexService::SinglePage);
    settings.setReaderAreaSize(QSize(400, 430));
    const ReadAreaConfig wider = settings.getCurrentReadAreaConfig();
    ASSERT_EQ(wider.readWidth, 360);
    const TextLine* line = firstLine();
    EXPECT_EQ(service->getReadAreaConfig().readWidth, 360);
    EXPECT_GT(line->areas.size(), 10u);
    EXPECT_LE(line->areas.back()->xEnd, wider.sideMargin + wider.readWidth);
}

// The service's flag asks for the missing-page line and the single page's walk
// to the book's end; the spread's steps and its walk to the end are always
// traced. Arranging a page clears the flag. Tracing changes nothing of the
// pages: the same lines either way, nothing for a missing page.
TEST_F(PageBuildingTest, TracesThatWaitForTheFlag)
{
    para("一二", {}, 0);
    pages({Position(0, 0, 0)});
    const auto shown = [&] {
        std::vector<std::string> lines;
        for (const TextPage* side : {facade.page.leftPage.get(), facade.page.rightPage.get()}) {
            for (const TextLine* line : side->lines) lines.push_back(line->getText());
            lines.push_back("|");
        }
        return lines;
    };
    const std::vector<std::string> single{"一二", "|", "|"};
    for (const bool flag : {false, true}) {
        TextPageService traced(&facade, flag);
        traced.setReadAreaConfig(areaConfig(180));
        MessageCapture capture;
        cursors(-1, -1, -1);
        facade.page.clear();
        EXPECT_FALSE(traced.prepareSinglePage(&facade.page));
        EXPECT_EQ(shown(), (std::vector<std::string>{"|", "|"}));
        EXPECT_EQ(capture.count(" No page !! "), flag ? 1 : 0);
        cursors(0, -1, -1);
        facade.page.clear();
        EXPECT_TRUE(traced.prepareSinglePage(&facade.page));
        EXPECT_EQ(shown(), single);
        EXPECT_EQ(capture.count("isFinalPage is true;"), flag ? 1 : 0);
        facade.page.clear();
        EXPECT_TRUE(traced.prepareDoublePage(&facade.page));
        EXPECT_EQ(shown(), single);
        EXPECT_EQ(capture.count("isFinalPage is true;"), flag ? 2 : 1);
        EXPECT_EQ(capture.count(" left page start "), 1);
        // Cleared by the first arrangement.
        cursors(-1, -1, -1);
        EXPECT_FALSE(traced.prepareSinglePage(&facade.page));
        EXPECT_EQ(capture.count(" No page !! "), flag ? 1 : 0);
    }
}

TEST_F(PageBuildingTest, NextPageInAnEmptyBlockEndsThePage)
{
    para("一二", {}, 0);
    para("", {}, 1);  // gives no line
    facade.add(ParagraphMaker::make(1, 0, ""), &data);
    data.paragraphCounts[1] = 0;  // the next page starts in a block without paragraphs
    facade.add(ParagraphMaker::make(2, 0, "三四"), &data);
    data.pageStarts[{0, 0}] = Position(0, 1, 0);
    data.pageStarts[{1, 0}] = Position(1, 0, 0);
    const PageIndexHandle left(0, 0), right(1, 0);
    facade.pageIndex.setPageIndexLeft(&left);
    facade.pageIndex.setPageIndexRight(&right);
    ASSERT_TRUE(service->prepareSinglePage(&facade.page));
    EXPECT_TRUE(facade.page.leftPage->lines.empty());
    EXPECT_LE(facade.page.leftPage->end->position.getCurrentNumber(), Position(1, 0, 0).getCurrentNumber());
}

TEST_F(PageBuildingTest, NextPageInABlockNotWrittenYetEndsThePageWithItsOwnBlock)
{
    // The parse may record block 1's pages before its data is in the file:
    // its paragraphs do not load yet, and page 0 still shows block 0.
    para("一二", {}, 0);
    para("三四", {}, 1);
    data.paragraphCounts[1] = 1;
    data.pageStarts[{0, 0}] = Position(0, 0, 0);
    data.pageStarts[{1, 0}] = Position(1, 0, 0);
    const PageIndexHandle left(0, 0), right(1, 0);
    facade.pageIndex.setPageIndexLeft(&left);
    facade.pageIndex.setPageIndexRight(&right);
    ASSERT_TRUE(service->prepareSinglePage(&facade.page));
    const TextPage& page = *facade.page.leftPage;
    ASSERT_EQ(page.lines.size(), 2u);
    EXPECT_EQ(page.lines[1]->getText(), "三四");
}

// Until the book is laid out and numbered, a page with no next page yet ends
// with its own block: the next block may hold text already (of the layout a
// re-layout replaces) that its own pages will show. The book's last page runs
// to the book's end.
TEST_F(PageBuildingTest, APageWithoutANextOneEndsWithItsBlockUntilTheBookIsLaidOut)
{
    para("一二", {}, 0);
    facade.add(ParagraphMaker::make(1, 0, "三四"), &data);
    data.paragraphCounts[1] = 1;
    data.pageStarts[{0, 0}] = Position(0, 0, 0);
    for (const int total : {0, 1}) {
        data.totalPages = total;
        facade.page.clear();
        const PageIndexHandle left(0, 0);
        facade.pageIndex.setPageIndexLeft(&left);
        facade.pageIndex.setPageIndexRight(PageIndexService::NonePageIndex);
        ASSERT_TRUE(service->prepareSinglePage(&facade.page));
        std::string shown;
        for (const TextLine* line : facade.page.leftPage->lines) shown += line->getText();
        EXPECT_EQ(shown, total == 0 ? "一二" : "一二三四") << total;
    }
}

// A page whose recorded extent holds far more text than fits (a page start of
// another layout) never draws its lines over each other or below the page:
// the side ends with the last line that fits, and says where it ended.
TEST_F(PageBuildingTest, ASideHoldsNoMoreLinesThanFitOnThePage)
{
    for (int k = 0; k < 25; ++k) {
        para("一二三", {}, k);
    }
    data.pageStarts[{0, 0}] = Position(0, 0, 0);
    const PageIndexHandle left(0, 0);
    facade.pageIndex.setPageIndexLeft(&left);
    facade.pageIndex.setPageIndexRight(PageIndexService::NonePageIndex);
    MessageCapture capture;
    ASSERT_TRUE(service->prepareSinglePage(&facade.page));
    const TextPage& side = *facade.page.leftPage;
    // Lines of 18 pixels with their spacing given up: 16 fit into 300.
    ASSERT_EQ(side.lines.size(), 16u);
    for (std::size_t k = 1; k < side.lines.size(); ++k) {
        EXPECT_GE(side.lines[k]->top, side.lines[k - 1]->bottom) << k;
    }
    EXPECT_LE(side.lines.back()->bottom, 65 + 300);
    EXPECT_EQ(side.end->position.getCurrentNumber(), Position(0, 16, 0).getCurrentNumber());
}

TEST_F(PageBuildingTest, SpreadChainsAParagraphAcrossItsPagesAndOffsetsTheRightPage)
{
    para("一二三四五六七八九十甲乙丙丁戊己庚辛壬癸子丑寅卯");
    pages({Position(0, 0, 0), Position(0, 0, 12), Position(0, 0, 22)});
    cursors(0, 1, 2);
    ASSERT_TRUE(service->prepareDoublePage(&facade.page));
    const TextPage& left = *facade.page.leftPage;
    const TextPage& right = *facade.page.rightPage;
    ASSERT_EQ(left.lines.size(), 1u);
    ASSERT_EQ(right.lines.size(), 1u);
    EXPECT_EQ(left.lines[0]->getText(), "一二三四五六七八九十");
    EXPECT_EQ(right.lines[0]->getText(), "甲乙丙丁戊己庚辛壬癸");
    EXPECT_EQ(left.lines[0]->areas.back()->nextArea, right.lines[0]->areas.front());
    EXPECT_EQ(left.lines[0]->areas.front()->xStart, 30);
    EXPECT_EQ(right.lines[0]->areas.front()->xStart, 240 + 30);
    EXPECT_EQ(right.end->position.getElementIndex(), 22);
}

TEST_F(PageBuildingTest, TallPagesShrinkTheSpacingFirstGapsGivingOnePixelMore)
{
    struct Case {
        int lineHeight;
        int extra;  // added to the first line
        std::vector<int> gaps;
    };
    // Ten lines of 23 with spacing 10 are 30 too tall for 300: each gap gives 3.
    // With 3 more pixels the first three gaps give one more.
    for (const Case& c : {Case{23, 0, {7, 7, 7, 7, 7, 7, 7, 7, 7}}, Case{23, 3, {6, 6, 6, 7, 7, 7, 7, 7, 7}}}) {
        page.clear();
        for (int k = 0; k < 10; ++k) {
            line(c.lineHeight + (k == 0 ? c.extra : 0));
        }
        service->arrangeTextLinePortraitCoordinate(&page);
        std::vector<int> gaps;
        for (int k = 1; k < 10; ++k) {
            gaps.push_back(page.lines[k]->top - page.lines[k - 1]->bottom);
        }
        EXPECT_EQ(gaps, c.gaps);
        EXPECT_LE(page.lines.back()->bottom, 65 + 300);
        EXPECT_EQ(page.lines.front()->top, 65);
    }
}

TEST_F(PageBuildingTest, TableRowsTouchAndTheLineAfterThemKeepsItsSpacing)
{
    line(20);
    line(30, true);
    line(30, true);
    line(20);
    service->arrangeTextLinePortraitCoordinate(&page);
    EXPECT_EQ(page.lines[1]->top, page.lines[0]->bottom + 10);
    EXPECT_EQ(page.lines[2]->top, page.lines[1]->bottom);
    // The line after the rows ends at a break: 5 pixels instead of the spacing.
    EXPECT_EQ(page.lines[3]->top, page.lines[2]->bottom + 5);
}

TEST_F(PageBuildingTest, LoneImagePageIsCentredOnTheSide)
{
    data.imageSizes[{0, 0}] = {100, 80};
    para("\x02");
    pages({Position(0, 0, 0)});
    cursors(0, -1, -1);
    ASSERT_TRUE(service->prepareSinglePage(&facade.page));
    const ElementArea* image = facade.page.leftPage->lines.at(0)->areas.at(0);
    EXPECT_EQ(image->xStart, (240 - 100) / 2);
    EXPECT_EQ(image->yStart, (430 - 80) / 2);
    EXPECT_EQ(image->yEnd - image->yStart, 80);
}

// A superscript is raised above the line's baseline, a subscript lowered
// below it (H2O must not read as H squared O).
TEST_F(PageBuildingTest, ScriptsSitAboveOrBelowTheBaseline)
{
    struct Case {
        int verticalAlign;
        int sign;  // of the baseline's move against plain text, down positive
    };
    const auto baselineOf = [&](int verticalAlign, int index) {
        TextParagraphService* p = para("x", [&](QTTextStyle* s) { s->verticalAlign = verticalAlign; }, index);
        page.clear();
        lines(p);
        service->arrangeElementAreaPortraitCoordinate(0, &page);
        const TextLine* L = page.lines.at(0);
        return L->areas.at(0)->baseline - L->textBottom;
    };
    const int plain = baselineOf(0, 0);
    int index = 1;
    for (const Case& c : {Case{3, -1}, Case{2, 1}, Case{6, 0}}) {
        const int moved = baselineOf(c.verticalAlign, index++) - plain;
        EXPECT_EQ(moved > 0 ? 1 : moved < 0 ? -1 : 0, c.sign) << c.verticalAlign << " moved " << moved;
    }
}

TEST_F(PageBuildingTest, BlocksOfOneBackgroundShareAFrame)
{
    auto tinted = [](QTTextStyle* s) {
        s->initFontStringValue(static_cast<TextStyle::Style>(52), "#336699");
        s->marginBottom = TextStyle::Unit(4, TextStyle::PIXEL);
    };
    para("ab", tinted, 0);
    para("cd", tinted, 1);
    para("ef", {}, 2);
    para("gh", tinted, 3);
    pages({Position(0, 0, 0)});
    cursors(0, -1, -1);
    ASSERT_TRUE(service->prepareSinglePage(&facade.page));
    const std::vector<TextLine*>& lines = facade.page.leftPage->lines;
    ASSERT_EQ(lines.size(), 4u);
    ASSERT_TRUE(lines[0]->blockRect);
    EXPECT_FALSE(lines[1]->blockRect);
    EXPECT_FALSE(lines[2]->blockRect);
    // The first block ends with the second paragraph; it is not the page's end.
    EXPECT_EQ((*lines[0]->blockRect)[1], lines[0]->top - 4);
    EXPECT_EQ((*lines[0]->blockRect)[3], lines[1]->bottom - 2 - 1);
    EXPECT_EQ((*lines[0]->blockRect)[2], 30 + 180 - 1);
    // The last block runs to the page's end with a small bottom margin.
    ASSERT_TRUE(lines[3]->blockRect);
    EXPECT_EQ((*lines[3]->blockRect)[3], lines[3]->bottom + 9);
}

TEST_F(PageBuildingTest, PageOverRules)
{
    TextParagraphService* p = para("abcdef", {}, 0);
    TextParagraphService* q = para("gh", {}, 1);
    ElementPosition target, cursor;
    struct Case {
        TextParagraphService* targetParagraph;
        int targetElement;
        TextParagraphService* cursorParagraph;
        int cursorElement;
        bool over;
    };
    for (const Case& c : {Case{p, 4, p, 4, true}, Case{p, 4, p, 5, true}, Case{p, 4, p, 3, false},
                          Case{q, 1, q, 0, true}, Case{q, 2, q, 0, true}, Case{q, 3, q, 0, false},
                          Case{q, 0, p, 8, false}}) {
        target.init(c.targetParagraph, c.targetElement);
        cursor.init(c.cursorParagraph, c.cursorElement);
        EXPECT_EQ(TextPageService::isPageOver(&target, &cursor), c.over) << c.targetElement << " " << c.cursorElement;
    }
}

}  // namespace
