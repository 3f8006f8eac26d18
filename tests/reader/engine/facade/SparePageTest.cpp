/*
 * Checks that a page or spread laid out ahead while the window idles is shown by the next forward
 * turn only where it matches what a fresh layout would give. Each test opens a ten-page book,
 * shows a page, then paints and delivers the posted events, in which the next page is laid out;
 * the turn then either swaps that page in or lays out its own. Pages are compared as text: the
 * shown page and a fresh layout of the same cursors go through the same description. The facade's
 * count of spare pages shown tells a swap from a layout, which the text alone could not.
 */
#include "reader/engine/api/StressService.h"
#include "reader/engine/api/StressType.h"
#include "reader/engine/layout/TextPageService.h"
#include "reader/engine/paragraph/ParagraphBuilder.h"
#include "reader/engine/paragraph/ReadingCacheUse.h"
#include "reader/engine/stress/TextStress.h"
#include "tests/reader/engine/facade/FacadeFixture.h"
#include "tests/reader/engine/support/PaintCanvas.h"
#include "tests/reader/engine/support/StressRecord.h"

#include <QCoreApplication>

#include <cstdint>
#include <functional>
#include <sstream>

namespace {

// Twelve words of the page's number.
std::string text(int page, const std::string& word)
{
    // Page and index are joined without a separator, so page 0 starts with "word00 " and page 1
    // ends with "word111 ". The selection test relies on that first word.
    std::string made;
    for (int i = 0; i < 12; ++i) {
        made += word + std::to_string(page) + std::to_string(i) + " ";
    }
    return made;
}

// A book of one block, ten pages of one paragraph each, four or five lines a
// page; the page after the shown one is laid out while the window idles.
class SparePageTest : public FacadeFixture {
protected:
    static constexpr int Pages = 10;

    // Hides the fixture's open and fills in the book after it. Paragraph p starts page p at
    // element 0, so a page number and its paragraph number are the same in these tests. The total
    // must be set too, since a jump by position fails while it is zero.
    void open(PageIndexService::PageNum mode)
    {
        FacadeFixture::open(mode);
        for (int p = 0; p < Pages; ++p) {
            paragraph(0, p, text(p, "word"));
            data->pages[0].emplace_back(0, p, 0);
        }
        data->total = Pages;
    }

    PageIndexService::PageNum mode() { return facade->getPageIndexService()->getPageNum(); }

    // As the window: a paint under the reading mutex, then the event loop.
    void paintAndIdle()
    {
        {
            // The inner block lets the mutex go before the posted events are delivered, so that
            // work run by them can lock it.
            QMutexLocker locker(&readingMutex);
            PaintCanvas::paint(QSize(2 * Width, Height), [&](PaintService* p) { facade->paint(p, mode()); });
        }
        // Delivers the events already queued to this thread and returns, so the layout ahead is
        // done before the test goes on, without a running event loop or a wait.
        QCoreApplication::sendPostedEvents();
    }

    static std::string describe(const TextPage* side)
    {
        std::ostringstream out;
        // Holds positions and coordinates but no characters: a changed paragraph shows up only
        // through areas that move, change width or change number.
        out << side->start->position.getCurrentNumber() << " to " << side->end->position.getCurrentNumber() << "\n";
        for (const TextLine* line : side->lines) {
            out << line->top << "-" << line->bottom << ":";
            for (const ElementArea* a : line->areas) {
                out << " " << a->position.getCurrentNumber() << "@" << a->xStart << "," << a->yStart << ","
                    << a->xEnd << "," << a->yEnd << "," << a->baseline;
            }
            out << "\n";
        }
        return out.str();
    }

    // A page or spread: its sides' lines and areas and its area map.
    std::string describe(Page* page)
    {
        std::string made = describe(page->leftPage.get());
        if (mode() == PageIndexService::DoublePage) {
            made += "right " + describe(page->rightPage.get());
        }
        made += "map";
        // The keys are position numbers. Listing them catches a map that still belongs to another
        // page although the lines are right.
        for (const auto& entry : page->areaMap) {
            made += " " + std::to_string(entry.first);
        }
        return made;
    }

    std::string shown() { return describe(facade->getPage()); }

    // The shown cursors' page or spread laid out afresh, apart from the facade.
    std::string laidOutAfresh()
    {
        // Held until the return, so the local page and its layout service are also destroyed under
        // the mutex.
        QMutexLocker locker(&readingMutex);
        TextPageService layout(facade.get(), false);
        Page page;
        // Takes the cursors the facade holds now. The comparison therefore proves that the content
        // fits those cursors, not that the turn chose the right ones.
        const PageCursors at = facade->getPageIndexService()->cursors();
        if (mode() == PageIndexService::DoublePage) {
            layout.prepareDoublePage(&page, at);
        } else {
            layout.prepareSinglePage(&page, at);
        }
        return describe(&page);
    }
};

struct Change {
    const char* name;
    PageIndexService::PageNum mode;
    // Gets the configuration, the table of known page starts and the facade, and alters whichever
    // of them the case is about.
    std::function<void(ConfigCoreService*, KnownPages*, TestFacade*)> make;
    // It shows a page of its own; the others leave the window to lay the book out again.
    bool shows = false;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in failures;
// without it the parameter would be printed as raw bytes.
void PrintTo(const Change& change, std::ostream* out) { *out << change.name; }

class SparePageChangeTest : public SparePageTest, public ::testing::WithParamInterface<Change> {};

// Made between the idle that laid out the next page and the turn to it.
const Change Changes[] = {
    {"TextSize", PageIndexService::SinglePage,
     [](ConfigCoreService* config, KnownPages*, TestFacade*) { config->setTextSize(22); }},
    {"LineSpacing", PageIndexService::SinglePage,
     [](ConfigCoreService* config, KnownPages*, TestFacade*) { config->setLineSpace(LineSpaceMore); }},
    {"WindowSize", PageIndexService::DoublePage,
     [](ConfigCoreService* config, KnownPages*, TestFacade*) {
         config->setReaderAreaSize(QSize(460, 430));
     }},
    {"Theme", PageIndexService::SinglePage,
     [](ConfigCoreService* config, KnownPages*, TestFacade*) { config->setStyleName("2"); }},
    {"Jump", PageIndexService::SinglePage,
     [](ConfigCoreService*, KnownPages*, TestFacade* facade) {
         // Shows page 3, so the next turn goes to page 4, while the page laid out in the idle was
         // page 1.
         EXPECT_TRUE(facade->updatePageByPosition(Position::makeStaticNumber(0, 3, 0)));
     },
     true},
    {"ParagraphsReplaced", PageIndexService::SinglePage,
     [](ConfigCoreService*, KnownPages*, TestFacade* facade) {
         // The book's cache keeps a replaced paragraph until the next preparation.
         static std::vector<std::unique_ptr<TextParagraphService>> replaced;
         // A reference to the map's own entry: the old paragraph is moved out into the static
         // vector first, because resetting the entry directly would destroy it while laid-out
         // pages may still point into it.
         auto& next = facade->paragraphs[{0, 1}];
         replaced.push_back(std::move(next));
         // "other" is one letter longer than "word", so the new paragraph's areas differ and a
         // page laid out from the old one cannot pass as fresh.
         next.reset(ParagraphMaker::make(0, 1, text(1, "other")));
     }},
    {"NextPageStartMoved", PageIndexService::SinglePage,
     [](ConfigCoreService*, KnownPages* data, TestFacade*) { data->pages[0][2] = Position(0, 1, 30); }},
    {"SingleToDouble", PageIndexService::SinglePage,
     [](ConfigCoreService* config, KnownPages*, TestFacade* facade) {
         // The configuration and the page index each keep the mode, so both are changed. The page
         // laid out ahead was a single page, and the turn now needs a spread.
         config->setPageNum(PageIndexService::DoublePage);
         facade->getPageIndexService()->setPageNum(PageIndexService::DoublePage);
     }},
    {"DoubleToSingle", PageIndexService::DoublePage,
     [](ConfigCoreService* config, KnownPages*, TestFacade* facade) {
         config->setPageNum(PageIndexService::SinglePage);
         facade->getPageIndexService()->setPageNum(PageIndexService::SinglePage);
     }},
};

TEST_P(SparePageChangeTest, TheTurnShowsWhatAFreshLayoutShows)
{
    open(GetParam().mode);
    show(0, 0);
    paintAndIdle();
    GetParam().make(config.get(), data, facade.get());
    // Only a change that shows a page itself is compared here; after the others the shown page
    // still has the layout from before the change.
    if (GetParam().shows) {
        EXPECT_EQ(laidOutAfresh(), shown()) << "after the change";
    }
    facade->nextPage();
    EXPECT_EQ(laidOutAfresh(), shown()) << "after the turn";
}

// The names become part of the test names, so each must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Changes, SparePageChangeTest, ::testing::ValuesIn(Changes),
                         [](const ::testing::TestParamInfo<Change>& info) { return std::string(info.param.name); });

TEST_F(SparePageTest, ForwardTurnsAfterAnIdleShowThePageLaidOutAhead)
{
    for (PageIndexService::PageNum spread : {PageIndexService::SinglePage, PageIndexService::DoublePage}) {
        SCOPED_TRACE(spread);
        open(spread);
        show(0, 0);
        // The second round starts from a page that was itself swapped in, so it also covers laying
        // out ahead after a swap.
        for (int turn = 0; turn < 2; ++turn) {
            paintAndIdle();
            const int before = facade->getSparePagesShown();
            facade->nextPage();
            EXPECT_EQ(before + 1, facade->getSparePagesShown());
            EXPECT_EQ(laidOutAfresh(), shown());
        }
        // Without an idle, and back, the turn lays its page out.
        facade->nextPage();
        // Page 3, or spread 6-7, is shown here, so the idle prepares what follows it. The backward
        // turn goes to page 2, or spread 4-5, and cannot use that, so the count stays at 2.
        paintAndIdle();
        facade->previousPage();
        EXPECT_EQ(2, facade->getSparePagesShown());
        EXPECT_EQ(laidOutAfresh(), shown());
    }
}

// The turn onto the page laid out ahead only swaps it in: the page it replaces
// goes, and the paragraph cache's next preparation (which may let paragraphs
// go) begins, in the idle after its frame.
TEST_F(SparePageTest, ATurnOntoThePageLaidOutAheadLeavesTheCachesNextPreparationToTheIdle)
{
    for (PageIndexService::PageNum spread : {PageIndexService::SinglePage, PageIndexService::DoublePage}) {
        SCOPED_TRACE(spread);
        open(spread);
        show(0, 0);
        paintAndIdle();
        const ReadingCacheUse* use = facade->getParagraphBuilder()->cacheUse();
        // A copy of the value, while the pointer keeps reading the live counter; the checks below
        // compare the two.
        const std::uint64_t before = use->generation;
        facade->nextPage();
        ASSERT_EQ(facade->getSparePagesShown(), 1);
        EXPECT_EQ(use->generation, before) << "the turn began a preparation";
        paintAndIdle();
        // Exactly one more: the whole idle counts as one preparation, and the turn before it added
        // none.
        EXPECT_EQ(use->generation, before + 1);
        EXPECT_EQ(laidOutAfresh(), shown());
    }
}

// Puts one mark on page 0 and one on page 1, then checks that laying out page 1 leaves page 0
// answering for itself alone, until the turn brings in page 1 with its own mark.
TEST_F(SparePageTest, LayingOutAheadLeavesTheShownPageToHitTestsMarksAndSelection)
{
    open(PageIndexService::SinglePage);
    StressService* store = facade->getStressService();
    Stress* onFirst = store->addStressToMemory(stressRecord(StressHighlight, number(0, 0, 2), number(0, 0, 4)))
                          ->getStress();
    Stress* onSecond = store->addStressToMemory(stressRecord(StressHighlight, number(0, 1, 2), number(0, 1, 4)))
                           ->getStress();
    show(0, 0);
    const std::string before = shown();
    paintAndIdle();

    EXPECT_EQ(before, shown());
    // Position (0, 1, 2) is on the page laid out ahead; finding it here would mean that page had
    // written into the shown page's map.
    EXPECT_EQ(facade->getPage()->areaMap.find(number(0, 1, 2)), facade->getPage()->areaMap.end());
    ElementArea* word = areaAt(0, 0, 3);
    ASSERT_NE(word, nullptr);
    QPoint point = centre(word);
    EXPECT_EQ(word, facade->findElementFromPoint(true, &point));
    EXPECT_EQ(areaAt(0, 0, 2), facade->getStressStart(onFirst));
    EXPECT_EQ(nullptr, facade->getStressStart(onSecond));
    // Elements 2 to 7 are the six characters of "word00", so the drag covers exactly the first
    // word.
    const QPoint from = centre(areaAt(0, 0, 2));
    const QPoint to = centre(areaAt(0, 0, 7));
    facade->onFingerPress(from, "#000000");
    facade->onFingerMove(from);
    facade->onFingerMove(to);
    facade->onFingerRelease(to);
    EXPECT_EQ("word00", facade->getSelectedText().toStdString());

    // The page swapped in lists its marks.
    facade->stopSelectionThisTextPage();
    facade->nextPage();
    ASSERT_EQ(1, facade->getSparePagesShown());
    EXPECT_EQ(areaAt(0, 1, 2), facade->getStressStart(onSecond));
    const auto& listed = facade->getPage()->leftPage->stresses;
    // Exactly one: zero would mean the swapped-in page missed its mark, two that it was listed
    // both when laid out and when shown.
    EXPECT_EQ(1, std::count_if(listed.begin(), listed.end(), [&](AbstractTextStressBase* s) {
                  return s->getStress() == onSecond;
              }));
}

}  // namespace
