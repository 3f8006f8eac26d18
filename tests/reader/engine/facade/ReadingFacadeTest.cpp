#include "reader/engine/api/StressService.h"
#include "reader/engine/api/StressType.h"
#include "reader/engine/stress/TextStress.h"
#include "tests/reader/engine/facade/FacadeFixture.h"
#include "tests/reader/engine/support/StressRecord.h"
#include "tests/support/qt/MessageCapture.h"

#include <thread>

namespace {

using Cursor = std::pair<int, int>;
const Cursor None{-1, -1};

class ReadingFacadeTest : public FacadeFixture {};

TEST_F(ReadingFacadeTest, SingleModeStopsAtTheLastKnownPageUntilTheNextIsLaidOut)
{
    open(PageIndexService::SinglePage);
    pagesOfParagraphs(0, 3);
    show(0, 0);
    EXPECT_EQ(Cursor(0, 1), right());

    facade->previousPage();  // the book's first page
    EXPECT_EQ(Cursor(0, 0), left());
    facade->nextPage();
    facade->nextPage();
    EXPECT_EQ(Cursor(0, 2), left());
    EXPECT_EQ(None, right());
    EXPECT_EQ(number(0, 2, 0), saved());
    EXPECT_EQ(2, area.count("reMakePageAndPaint"));

    // Page 3 is laid out after the shown page was set (the rest of the book
    // parsed meanwhile): the next turn finds it.
    paragraph(0, 3, "page 0.3");
    data->pages[0].emplace_back(0, 3, 0);
    facade->nextPage();
    EXPECT_EQ(Cursor(0, 3), left());
    EXPECT_EQ(3, area.count("reMakePageAndPaint"));
    EXPECT_EQ(number(0, 3, 0), saved());

    facade->previousPage();
    EXPECT_EQ(Cursor(0, 2), left());
    EXPECT_EQ(Cursor(0, 3), right());
}

TEST_F(ReadingFacadeTest, ASpreadSetBeforeTheNextPartTurnsOnceItIsLaidOut)
{
    open(PageIndexService::DoublePage);
    pagesOfParagraphs(0, 2);
    show(0, 0);
    EXPECT_EQ(Cursor(0, 1), right());
    EXPECT_EQ(None, rightEnd());
    facade->nextPage();
    EXPECT_EQ(Cursor(0, 0), left());

    // The next block is parsed while the spread is shown.
    pagesOfParagraphs(1, 2);
    facade->nextPage();
    EXPECT_EQ(Cursor(1, 0), left());
    EXPECT_EQ(Cursor(1, 1), right());
}

// A page the parse is still filling is not shown: its end is not known. A
// turn onto it, or onto a spread whose right page it is, waits until it is
// whole; it still ends the page before it.
TEST_F(ReadingFacadeTest, APageStillFilledIsTurnedToOnceItIsWhole)
{
    for (auto mode : {PageIndexService::SinglePage, PageIndexService::DoublePage}) {
        SCOPED_TRACE(mode);
        open(mode);
        pagesOfParagraphs(0, 4);
        const bool spread = mode == PageIndexService::DoublePage;
        // The next turn shows page 2; in a spread page 3 on its right.
        data->stillFilled = {spread ? Cursor(0, 3) : Cursor(0, 2)};
        show(0, spread ? 0 : 1);
        const Cursor shown = left();
        const int remade = area.count("reMakePageAndPaint");
        facade->nextPage();
        EXPECT_EQ(shown, left()) << "the turn waits";
        EXPECT_EQ(remade, area.count("reMakePageAndPaint"));

        data->stillFilled.clear();
        facade->nextPage();
        EXPECT_EQ(Cursor(0, 2), left());
        EXPECT_EQ(remade + 1, area.count("reMakePageAndPaint"));
    }
}

// The first spread shown while the parse still fills its right page shows
// its left page alone; the right page comes once it is whole.
TEST_F(ReadingFacadeTest, ASpreadWhoseRightPageIsStillFilledShowsItOnceItIsWhole)
{
    open(PageIndexService::DoublePage);
    pagesOfParagraphs(0, 4);
    data->stillFilled = {Cursor(0, 1)};
    show(0, 0);
    EXPECT_EQ(Cursor(0, 0), left());
    EXPECT_EQ(None, right());
    EXPECT_EQ(Cursor(0, 1), rightEnd());
    EXPECT_TRUE(facade->getPage()->rightPage->lines.empty());
    EXPECT_FALSE(facade->completeSpread());

    data->stillFilled.clear();
    EXPECT_TRUE(facade->completeSpread());
    EXPECT_EQ(Cursor(0, 0), left());
    EXPECT_EQ(Cursor(0, 1), right());
    EXPECT_FALSE(facade->getPage()->rightPage->lines.empty());
    EXPECT_FALSE(facade->completeSpread()) << "a whole spread stays";
}

// From the start of a parse of a new layout the cursors name pages of the
// layout before: no turn starts from them, until a page of the new layout is
// shown.
TEST_F(ReadingFacadeTest, NoTurnStartsFromThePagesOfTheLayoutBefore)
{
    open(PageIndexService::SinglePage);
    pagesOfParagraphs(0, 4);
    show(0, 1);
    const int layout = facade->beginLayout();
    EXPECT_EQ(layout, facade->currentLayout());
    facade->nextPage();
    facade->previousPage();
    EXPECT_EQ(Cursor(0, 1), left());
    EXPECT_EQ(0, area.count("reMakePageAndPaint"));

    show(0, 2);
    facade->nextPage();
    EXPECT_EQ(Cursor(0, 3), left());
    EXPECT_EQ(layout + 1, facade->beginLayout());
}

TEST_F(ReadingFacadeTest, SingleModeTurnsBackAcrossABlockStart)
{
    open(PageIndexService::SinglePage);
    pagesOfParagraphs(2, 2);
    pagesOfParagraphs(3, 1);
    show(3, 0);
    facade->previousPage();
    EXPECT_EQ(Cursor(2, 1), left());
    EXPECT_EQ(Cursor(3, 0), right());
    EXPECT_FALSE(facade->getPage()->leftPage->lines.empty());
}

TEST_F(ReadingFacadeTest, DoubleModeShowsAHalfSpreadAtTheEndOfTheKnownPages)
{
    open(PageIndexService::DoublePage);
    pagesOfParagraphs(0, 5);
    show(0, 2);
    EXPECT_EQ(Cursor(0, 3), right());
    EXPECT_EQ(Cursor(0, 4), rightEnd());

    facade->nextPage();
    EXPECT_EQ(Cursor(0, 4), left());
    EXPECT_EQ(None, right());
    EXPECT_EQ(Cursor(0, 4), rightEnd());

    // The right end still names page 4: the turn prepares it alone again.
    facade->nextPage();
    EXPECT_EQ(Cursor(0, 4), left());
    EXPECT_EQ(None, right());
    EXPECT_EQ(2, area.count("reMakePageAndPaint"));

    paragraph(0, 5, "page 0.5");
    data->pages[0].emplace_back(0, 5, 0);
    facade->nextPage();
    EXPECT_EQ(Cursor(0, 4), left());
    EXPECT_EQ(Cursor(0, 5), right());
    EXPECT_EQ(None, rightEnd());
    EXPECT_EQ(number(0, 4, 0), saved());
}

TEST_F(ReadingFacadeTest, DoubleModeBackFromTheSecondPageShowsTheFirstSpread)
{
    open(PageIndexService::DoublePage);
    pagesOfParagraphs(0, 5);
    show(0, 3);
    facade->previousPage();
    EXPECT_EQ(Cursor(0, 1), left());
    EXPECT_EQ(Cursor(0, 2), right());
    EXPECT_EQ(Cursor(0, 3), rightEnd());

    show(0, 1);
    facade->previousPage();
    EXPECT_EQ(Cursor(0, 0), left());
    EXPECT_EQ(Cursor(0, 1), right());
    EXPECT_EQ(Cursor(0, 2), rightEnd());

    facade->previousPage();
    EXPECT_EQ(Cursor(0, 0), left());
    EXPECT_EQ(2, area.count("reMakePageAndPaint"));
}

// While the backward parse has not reached the pages before the shown one, a
// backward turn fails and leaves every cursor as it was.
TEST_F(ReadingFacadeTest, FailedBackwardTurnKeepsTheCursors)
{
    for (auto mode : {PageIndexService::SinglePage, PageIndexService::DoublePage}) {
        open(mode);
        pagesOfParagraphs(5, 4);
        show(5, 0);
        const Cursor r = right();
        const Cursor e = rightEnd();
        facade->previousPage();
        EXPECT_EQ(Cursor(5, 0), left());
        EXPECT_EQ(r, right());
        EXPECT_EQ(e, rightEnd());
        facade->nextPage();
        EXPECT_EQ(mode == PageIndexService::SinglePage ? Cursor(5, 1) : Cursor(5, 2), left());
    }
}

TEST_F(ReadingFacadeTest, UpdatePageByPositionNeedsTheNumberedBook)
{
    open(PageIndexService::SinglePage);
    pagesOfParagraphs(0, 2);
    pagesOfParagraphs(1, 3);
    {
        MessageCapture messages;
        EXPECT_FALSE(facade->updatePageByPosition(number(1, 1, 7)));
        EXPECT_EQ(1, messages.count("totalPageSize == 0"));
    }
    EXPECT_EQ(None, left());

    data->total = 5;
    data->bookEnd = number(2, 0, 0);
    facade->setUserSelectedCatalog(true);
    EXPECT_TRUE(facade->updatePageByPosition(number(1, 1, 7)));
    EXPECT_EQ(Cursor(1, 1), left());
    EXPECT_EQ(Cursor(1, 2), right());
    EXPECT_EQ(number(1, 1, 0), saved());

    // Past the book's end: nothing moves and nothing is saved.
    EXPECT_FALSE(facade->updatePageByPosition(number(3, 0, 0)));
    EXPECT_EQ(Cursor(1, 1), left());
    EXPECT_EQ(number(1, 1, 0), saved());
}

TEST_F(ReadingFacadeTest, QuickTurnsLeaveTheLastPageAndAGuestSavesUnderMinusOne)
{
    for (const QString& user : {QStringLiteral("7"), QStringLiteral("-1")}) {
        open(PageIndexService::SinglePage, user);
        pagesOfParagraphs(0, 4);
        show(0, 0);
        facade->nextPage();
        facade->nextPage();
        facade->nextPage();
        EXPECT_EQ(number(0, 3, 0), saved(user)) << user.toStdString();
    }
}

// A page the tables cannot place keeps the reader's saved place.
TEST_F(ReadingFacadeTest, APageWithoutAKnownStartSavesNothing)
{
    open(PageIndexService::SinglePage);
    pagesOfParagraphs(0, 3);
    show(0, 0);
    facade->nextPage();
    ASSERT_EQ(number(0, 1, 0), saved());
    data->withoutStart.push_back({0, 2});
    facade->nextPage();
    EXPECT_EQ(Cursor(0, 2), left());
    EXPECT_EQ(number(0, 1, 0), saved());
}

TEST_F(ReadingFacadeTest, TurnsRunUnderTheReadingMutexAndRepaintAfterLettingGo)
{
    open(PageIndexService::SinglePage);
    pagesOfParagraphs(0, 4);
    show(0, 0);  // the window's preparation after finishPart, under the mutex
    facade->nextPage();
    facade->previousPage();
    data->total = 4;
    EXPECT_TRUE(facade->updatePageByPosition(number(0, 2, 0)));
    facade->onWheetDown();
    facade->onFingerPress(QPoint(5, 100), "#000000");
    facade->onFingerSingleTap(QPoint(5, 100));
    EXPECT_EQ(Cursor(0, 2), left());
    EXPECT_GE(area.count("reMakePageAndPaint"), 4);

    // A turn asked for on the UI thread waits while the work pool prepares.
    readingMutex.lock();
    std::thread turn([&] { facade->nextPage(); });
    const Cursor before = left();
    readingMutex.unlock();
    turn.join();
    EXPECT_EQ(Cursor(0, 2), before);
    EXPECT_EQ(Cursor(0, 3), left());
}

// The window's closing push takes the store over and outlives the reading
// objects. The shown page then lists none of the store's marks, and every
// store operation works on memory and the tables alone: AddressSanitizer
// reports any use of the facade, its page or the user record after they went.
TEST_F(ReadingFacadeTest, TheHandedOverStoreWorksAloneOnceTheFacadeWent)
{
    open(PageIndexService::SinglePage);
    pagesOfParagraphs(0, 2);
    show(0, 0);
    StressService* store = facade->getStressService();
    ASSERT_NE(nullptr, store);
    TextStress* shown = store->addStressToMemory(stressRecord(StressHighlight, number(0, 0, 2), number(0, 0, 4), 100, 5));
    ASSERT_EQ(1u, facade->getPage()->leftPage->stresses.size());

    std::unique_ptr<StressService> taken = facade->takeStressService();
    EXPECT_EQ(store, taken.get());
    EXPECT_EQ(nullptr, facade->getStressService());
    EXPECT_TRUE(facade->getPage()->leftPage->stresses.empty());
    facade->nextPage();
    close();
    user.reset();

    EXPECT_EQ(shown, taken->getTextStress(number(0, 0, 2)));
    ElementArea area;
    area.position.setPosition(0, 0, 3);
    EXPECT_EQ(nullptr, taken->findStress(&area));
    EXPECT_FALSE(taken->isExistBookMark(true));
    EXPECT_EQ(nullptr, taken->addBookMark(true));
    EXPECT_TRUE(taken->deleteBookMark(false).empty());
    EXPECT_EQ(nullptr, taken->makeStress());

    Position start(0, 1, 2);
    Position end(0, 1, 4);
    std::unique_ptr<Stress> made = taken->makeStress(&start, &end);
    EXPECT_EQ("7", made->userId);
    EXPECT_EQ("42", made->bookId);
    made->stressType = StressUnderline;
    Stress* underline = made.get();
    ASSERT_NE(nullptr, taken->addStressToMemory(std::move(made)));
    EXPECT_EQ(2u, taken->getNotes()->size());
    EXPECT_TRUE(taken->saveStressToLocal(underline));

    // The deleted-mark road: the record the store held outlives its entry.
    Stress* record = shown->getStress();
    record->deleted = 1;
    EXPECT_EQ(5, taken->deleteStressFromMemory(record));
    EXPECT_TRUE(taken->saveStressToLocal(record));
    EXPECT_EQ(2u, taken->loadStressNoneUpload("42", "7").size());

    // No page to hop to: a merge from another thread happens at once, into
    // the table alone (the book may be open in another window by then).
    std::thread([&] {
        std::vector<std::unique_ptr<Stress>> received;
        received.push_back(stressRecord(StressWaveLine, number(0, 1, 8), number(0, 1, 9), 300, 6));
        taken->mergeServerStresses(std::move(received), StressService::MergeRule::Fetch, false);
    }).join();
    EXPECT_EQ(nullptr, taken->getTextStress(number(0, 1, 8)));
    taken->loadStress("42", "7");
    EXPECT_NE(nullptr, taken->getTextStress(number(0, 1, 8)));
    taken->clearStress();
    EXPECT_EQ(0, taken->textStressMemorySize());
    // Cleared entries leave their records alive: a save job may still hold one.
    EXPECT_EQ(StressUnderline, underline->stressType);
}

}  // namespace
