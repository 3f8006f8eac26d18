// Books opened through ReaderService as the reading window opens them: the
// parse on a parse pool, the first page prepared on the work pool after
// finishPart, turns on the calling thread, and closing.
#include "reader/engine/open/ReaderService.h"

#include "app/foundation/theme/ThemeService.h"
#include "core/foundation/model/Book.h"
#include "core/foundation/model/Position.h"
#include "core/parse/host/ParseResult.h"
#include "reader/engine/api/SDKParaInfo.h"
#include "reader/engine/api/StressService.h"
#include "reader/engine/config/ConfigCoreService.h"
#include "reader/engine/facade/AbstractReadPaintService.h"
#include "reader/engine/history/BookReadHistoryService.h"
#include "reader/engine/layout/ElementArea.h"
#include "reader/engine/layout/Page.h"
#include "reader/engine/layout/TextLine.h"
#include "reader/engine/layout/TextPage.h"
#include "reader/engine/layout/TextPageService.h"
#include "reader/engine/local/ReaderInitService.h"
#include "reader/engine/open/ReaderClientService.h"
#include "reader/engine/parse/ParseFinishData.h"
#include "tests/reader/engine/support/ChapterBook.h"
#include "tests/reader/engine/support/CorpusBook.h"
#include "tests/reader/engine/support/LongParagraphBook.h"
#include "tests/reader/engine/support/PageElements.h"
#include "tests/reader/engine/support/ReadingWindow.h"
#include "tests/support/Corpus.h"
#include "tests/support/TempDir.h"
#include "tests/support/qt/MessageCapture.h"
#include "tests/support/qt/TestDatabase.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

const QString UserId = QStringLiteral("7");

class ReaderServiceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ReaderInitService::initReaderObject();
        ReaderInitService::initTheme();
    }

    ReaderServiceTest()
    {
        settings.setReaderAreaSize(QSize(1000, 800));
        settings.setPageNum(PageIndexService::SinglePage);
        fs::create_directories(cacheFolder.toStdString());
    }

    // Builds the reading service as the window does on its first resize.
    std::unique_ptr<ReaderService> open(ReadingWindow& window, const std::string& path, const std::string& bookId)
    {
        auto* book = new Book();
        book->bookId = bookId;
        book->path = path;
        QString templatePath = QString::fromStdString(xhtmlTemplatePath());
        auto service = std::make_unique<ReaderService>(&window, book, &cacheFolder, &templatePath,
                                                       new SDKParaInfo(UserId, "app", "key"), &settings,
                                                       &window.workPool, false);
        service->getAbstractReadService()->getPageIndexService()->setPageNum(settings.getPageNum());
        service->setClose(false);
        service->initRowHeadTailChar();
        window.service = service.get();
        window.pageStyle = ThemeService::getPageStyleMap()->value(settings.getStyleName());
        return service;
    }

    static qint64 shownStart(ReaderService& service)
    {
        QMutexLocker locker(service.getMutex());
        Position* start = service.getAbstractReadService()->getPage()->getStartPosition();
        return start ? start->getCurrentNumber() : -1;
    }

    static PageIndexHandle shownPage(ReaderService& service)
    {
        QMutexLocker locker(service.getMutex());
        return *service.getAbstractReadService()->getPageIndexService()->getPageIndexLeft();
    }

    // Whether the paragraphs of the page hold a character or a picture.
    static bool hasVisibleContent(AbstractReadService* facade, PageIndexHandle page)
    {
        bool found = false;
        forEachShownElement(facade, page, [&](int, int, TextElement*) {
            found = true;
            return false;
        });
        return found;
    }

    // Pixels that differ from the background (the colour at the top left
    // corner, where no text goes).
    static int inkedPixels(const QImage& image)
    {
        const QRgb background = image.pixel(1, 1);
        int inked = 0;
        for (int y = 0; y < image.height(); ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) inked += line[x] != background;
        }
        return inked;
    }

    // Turns forward until the end; each page comes once, further into the
    // book than the one before, with something laid out on it. Returns the
    // number of pages shown, the first included.
    static int turnThrough(ReaderService& service, ReadingWindow* painting = nullptr)
    {
        AbstractReadService* facade = service.getAbstractReadService();
        {
            // The page job may have prepared the shown page before the parse
            // had paginated the page after it; the facade then stops there
            // until the page is prepared again, which the parse being over
            // lets this do now.
            QMutexLocker locker(service.getMutex());
            PageIndexHandle shown = *facade->getPageIndexService()->getPageIndexLeft();
            facade->handleNextPageIndex(&shown);
            facade->preparePage();
        }
        std::set<std::pair<int, int>> seen;
        qint64 previousStart = -1;
        for (;;) {
            const PageIndexHandle page = shownPage(service);
            const qint64 start = shownStart(service);
            if (!seen.insert({page.blockIndex, page.pageIndex}).second) break;
            EXPECT_GT(start, previousStart) << "page " << page.blockIndex << "/" << page.pageIndex;
            {
                QMutexLocker locker(service.getMutex());
                // The core may cut a page of a chapter's trailing empty
                // paragraphs; any other page shows something.
                EXPECT_TRUE(!facade->getPage()->areaMap.empty() || !hasVisibleContent(facade, page))
                    << "nothing laid out on page " << page.blockIndex << "/" << page.pageIndex;
            }
            if (painting) {
                EXPECT_GT(inkedPixels(painting->paint(QSize(1000, 800))), 200)
                    << "page " << page.blockIndex << "/" << page.pageIndex << " paints blank";
            }
            previousStart = start;
            facade->nextPage();
        }
        return static_cast<int>(seen.size());
    }

    // The shown page's lines: their text and where each one's last area ends
    // (justification moves it).
    static std::vector<std::pair<std::string, int>> shownLines(ReaderService& service)
    {
        QMutexLocker locker(service.getMutex());
        std::vector<std::pair<std::string, int>> lines;
        for (const TextLine* line : service.getAbstractReadService()->getPage()->leftPage->lines) {
            lines.emplace_back(line->getText(), line->areas.empty() ? -1 : line->areas.back()->xEnd);
        }
        return lines;
    }

    TempDir folder;
    MessageCapture log;
    TestDatabase database;
    QString cacheFolder = QString::fromStdString(folder.file("cache"));
    ConfigCoreService settings{UserId, "book", nullptr};
};

TEST_F(ReaderServiceTest, OpensPreparesTheFirstPageTurnsThroughAndReopensAtTheSavedPage)
{
    const std::string path = chapterEpub(folder.file("three.epub"));
    qint64 lastStart = 0;
    PageIndexHandle lastPage;
    {
        ReadingWindow window;
        auto service = open(window, path, "reader-three");
        EXPECT_EQ(service->loadReadHistory(), 0) << "a book never read opens at its start";
        EXPECT_FALSE(service->isParseReturned());
        window.startParse(0, true);
        ASSERT_EQ(window.finishOpening(), ParseResult::Success);
        EXPECT_TRUE(service->isParseReturned());
        EXPECT_TRUE(service->getParseFinish());
        ASSERT_EQ(window.finishParts().size(), 1u);
        EXPECT_EQ(window.finishAlls(), (std::vector<bool>{true}));
        EXPECT_TRUE(service->getAbstractReadService()->getParseFinish());

        // The page job prepared the first page, and it paints.
        EXPECT_EQ(shownStart(*service), 0);
        const QImage image = window.paint(QSize(1000, 800));
        EXPECT_GT(inkedPixels(image), 1000);
        const PageIndexHandle first = shownPage(*service);
        EXPECT_EQ(first.blockIndex, 0);
        EXPECT_EQ(first.pageIndex, 0);

        const int total = service->getAbstractReadService()->getParseFinishData()->getTotalPageCount();
        EXPECT_GT(total, 6);
        EXPECT_EQ(turnThrough(*service, &window), total);
        lastStart = shownStart(*service);
        lastPage = shownPage(*service);
        window.workPool.waitForDone();
        EXPECT_EQ(service->loadReadHistory(), lastStart);
    }

    // The window opens again where the reader stopped.
    ReadingWindow window;
    auto service = open(window, path, "reader-three");
    const qint64 saved = service->loadReadHistory();
    ASSERT_EQ(saved, lastStart);
    window.startParse(saved, true);
    ASSERT_EQ(window.finishOpening(), ParseResult::Success);
    EXPECT_EQ(shownStart(*service), saved);
    EXPECT_EQ(shownPage(*service).blockIndex, lastPage.blockIndex);
    EXPECT_EQ(shownPage(*service).pageIndex, lastPage.pageIndex);
}

TEST_F(ReaderServiceTest, TheFirstPageIsLaidOutWhileItsChapterIsStillParsedAsTheWholeChapterLaysItOut)
{
    struct Case {
        const char* name;
        std::string path;
        long long position;
    };
    const Case cases[] = {
        {"one long paragraph, its start", longParagraphEpub(folder.file("long-start.epub"), 60000), 0},
        {"one long paragraph, a middle page", longParagraphEpub(folder.file("long-middle.epub"), 60000),
         Position::makeStaticNumber(0, 0, 30000)},
        {"a chapter of many paragraphs, a middle page", chapterEpub(folder.file("many.epub"), 1, 300),
         Position::makeStaticNumber(0, 150, 0)},
    };
    for (const Case& c : cases) {
        ReadingWindow window;
        auto service = open(window, c.path, "early-" + fs::path(c.path).stem().string());
        long long lengthAtReport = -1;
        bool prepared = false;
        std::vector<std::pair<std::string, int>> early;
        window.onFinishPart = [&](PageIndexHandle*) {
            lengthAtReport = service->getAbstractReadService()->getParseFinishData()->getBlockDataSize(0);
            // The page job lays the page out now, while the parse waits here.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
            while (window.preparedPageCount() == 0 && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            prepared = window.preparedPageCount() == 1;
            early = shownLines(*service);
        };
        window.startParse(c.position, true);
        ASSERT_EQ(window.finishOpening(), ParseResult::Success) << c.name;
        ASSERT_TRUE(prepared) << c.name;
        EXPECT_EQ(lengthAtReport, 0) << c.name << ": the chapter was still being written";
        EXPECT_GT(early.size(), 10u) << c.name;

        // The same page laid out again from the finished chapter.
        {
            QMutexLocker locker(service->getMutex());
            AbstractReadService* facade = service->getAbstractReadService();
            PageIndexHandle shown = *facade->getPageIndexService()->getPageIndexLeft();
            facade->handleNextPageIndex(&shown);
            facade->preparePage();
        }
        EXPECT_EQ(shownLines(*service), early) << c.name;
        EXPECT_LE(shownStart(*service), std::max(c.position, 0LL)) << c.name;
    }
}

TEST_F(ReaderServiceTest, AStoredNegativePositionOpensAtTheStart)
{
    ReadingWindow window;
    auto service = open(window, chapterEpub(folder.file("negative.epub")), "reader-negative");
    BookReadHistory row;
    row.userId = UserId;
    row.bookId = "reader-negative";
    row.number = -5;
    ASSERT_TRUE(BookReadHistoryService().saveOrUpdateHistory(row));
    EXPECT_EQ(service->loadReadHistory(), 0);
    row.number = Position::makeStaticNumber(1, 2, 0);
    ASSERT_TRUE(BookReadHistoryService().saveOrUpdateHistory(row));
    EXPECT_EQ(service->loadReadHistory(), row.number);
    row.userId = "8";
    row.number = Position::makeStaticNumber(2, 0, 0);
    ASSERT_TRUE(BookReadHistoryService().saveOrUpdateHistory(row));
    EXPECT_EQ(service->loadReadHistory(), Position::makeStaticNumber(1, 2, 0)) << "another user's place";
}

TEST_F(ReaderServiceTest, AClosedServiceParsesNothing)
{
    ReadingWindow window;
    auto service = open(window, chapterEpub(folder.file("closed.epub")), "reader-closed");
    service->setClose(true);
    window.startParse(0, true);
    EXPECT_EQ(window.finishOpening(), ParseResult::Cancelled);
    EXPECT_TRUE(window.finishParts().empty());
    EXPECT_TRUE(service->isParseReturned());
}

// Closing while read-position saves of quick turns are still queued on the
// work pool: the saves use the facade, the book and the user record, so the
// service lets them finish before it frees anything (the address sanitizer
// sees any use after free), and the last one holds the last page.
TEST_F(ReaderServiceTest, ClosingDuringQuickTurnsLetsTheQueuedSavesFinishFirst)
{
    ReadingWindow window;
    auto service = open(window, chapterEpub(folder.file("long.epub"), 12), "reader-quick");
    window.startParse(0, true);
    ASSERT_EQ(window.finishOpening(), ParseResult::Success);
    for (int turn = 0; turn < 25; ++turn) {
        service->getAbstractReadService()->nextPage();
    }
    const qint64 last = shownStart(*service);
    ASSERT_GT(last, 0);
    // The window's close: stop the parse (long returned here) and go.
    service->setClose(true);
    service->cancelOpenBook();
    service.reset();
    EXPECT_EQ(window.workPool.activeThreadCount(), 0);
    const auto row = BookReadHistoryService().loadHistory("reader-quick", UserId);
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->number, last);
}

// Freed while the parse still runs: the service stops the parse and waits for
// it (and for the page job it started) before freeing what they use.
TEST_F(ReaderServiceTest, DestroyingDuringTheParseStopsAndAwaitsIt)
{
    ReadingWindow window;
    auto service = open(window, chapterEpub(folder.file("longer.epub"), 40), "reader-parsing");
    std::mutex lock;
    std::condition_variable changed;
    bool firstPart = false;
    bool closing = false;
    window.onFinishPart = [&](PageIndexHandle*) {
        std::unique_lock<std::mutex> guard(lock);
        firstPart = true;
        changed.notify_all();
        changed.wait(guard, [&] { return closing; });
    };
    std::atomic<int> code{-1};
    ReaderService* reading = service.get();
    window.parsePool.start([reading, &code] {
        std::string information;
        code = reading->parseBook(0, true, &information);
    });
    {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [&] { return firstPart; });
        closing = true;
        changed.notify_all();
    }
    service.reset();
    // The parse job stores the result only after parseBook has returned.
    window.parsePool.waitForDone();
    EXPECT_EQ(code.load(), ParseResult::Cancelled);
    EXPECT_TRUE(window.finishAlls().empty());
}

TEST_F(ReaderServiceTest, TheStressStoreCanBeHandedOverAndOutlivesTheService)
{
    ReadingWindow window;
    auto service = open(window, chapterEpub(folder.file("stress.epub")), "reader-stress");
    std::unique_ptr<StressService> store = service->takeStressService();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(service->getAbstractReadService()->getStressService(), nullptr);
    EXPECT_EQ(service->takeStressService(), nullptr);
    service.reset();
    EXPECT_TRUE(store->getBookMarks()->empty());
}

class ReaderServiceCorpusTest : public ReaderServiceTest, public ::testing::WithParamInterface<const char*> {
protected:
    // The corpus book as the window reads it (empty when it cannot be read),
    // with the folder of a TXT book's chapters, which the window makes
    // before it parses.
    std::string readableBook()
    {
        const std::string path = utf8Book(Corpus::book(GetParam()), folder);
        if (!path.empty()) QDir().mkpath(ReaderClientService::txtChapterFolder(cacheFolder, path));
        return path;
    }
};

TEST_P(ReaderServiceCorpusTest, FirstPageAtTheStartAndInTheMiddleThenTurnsThroughTheRest)
{
    if (Corpus::book(GetParam()).empty()) GTEST_SKIP() << GetParam() << " is not available";
    const std::string path = readableBook();
    ASSERT_FALSE(path.empty());
    const std::string bookId = std::string("reader-corpus-") + GetParam();
    int total = 0;
    int middle = 0;
    {
        ReadingWindow window;
        auto service = open(window, path, bookId);
        window.startParse(0, true);
        ASSERT_EQ(window.finishOpening(), ParseResult::Success);
        EXPECT_EQ(shownStart(*service), 0);
        total = service->getAbstractReadService()->getParseFinishData()->getTotalPageCount();
        middle = service->getAbstractReadService()->getParseFinishData()->getBlockCount() / 2;
        EXPECT_EQ(turnThrough(*service), total);
    }
    // From the middle chapter: the first page shown is that chapter's first,
    // and once the parse is over the rest of the book follows.
    ReadingWindow window;
    auto service = open(window, path, bookId);
    window.startParse(Position::makeStaticNumber(middle, 0, 0), true);
    ASSERT_EQ(window.finishOpening(), ParseResult::Success);
    ASSERT_EQ(window.finishParts().size(), 1u);
    EXPECT_EQ(shownPage(*service).blockIndex, window.finishParts()[0].handle->blockIndex);
    EXPECT_GE(shownPage(*service).blockIndex, middle);
    EXPECT_EQ(service->getAbstractReadService()->getParseFinishData()->getTotalPageCount(), total);
    const int fromMiddle = turnThrough(*service);
    EXPECT_GT(fromMiddle, 0);
    EXPECT_LT(fromMiddle, total);
}

// The shown page or spread, or one laid out apart: each line's text and its
// areas' places.
std::string describe(const Page& page, bool spread)
{
    std::ostringstream out;
    for (const TextPage* side : {page.leftPage.get(), spread ? page.rightPage.get() : nullptr}) {
        if (side == nullptr) continue;
        out << side->start->position.getCurrentNumber() << "\n";
        for (const TextLine* line : side->lines) {
            out << line->top << " " << line->getText() << ":";
            for (const ElementArea* a : line->areas) out << " " << a->xStart << "," << a->yStart << "," << a->xEnd;
            out << "\n";
        }
    }
    return out.str();
}

// Turns with the window's idle before each, as a reader turns: the turn swaps
// in the page laid out meanwhile, and shows what a fresh layout shows.
TEST_P(ReaderServiceCorpusTest, TurnsAfterIdlesShowWhatAFreshLayoutShows)
{
    if (Corpus::book(GetParam()).empty()) GTEST_SKIP() << GetParam() << " is not available";
    const std::string path = readableBook();
    ASSERT_FALSE(path.empty());
    for (PageIndexService::PageNum mode : {PageIndexService::SinglePage, PageIndexService::DoublePage}) {
        SCOPED_TRACE(mode);
        const bool spread = mode == PageIndexService::DoublePage;
        settings.setPageNum(mode);
        ReadingWindow window;
        auto service = open(window, path, std::string("reader-idle-") + GetParam());
        window.startParse(0, true);
        ASSERT_EQ(window.finishOpening(), ParseResult::Success);
        window.workPool.waitForDone();
        auto* facade = static_cast<AbstractReadPaintService*>(service->getAbstractReadService());
        int swapped = 0;
        for (int turn = 0; turn < 40; ++turn) {
            window.paint(QSize(spread ? 2000 : 1000, 800));
            QCoreApplication::sendPostedEvents();
            const int before = facade->getSparePagesShown();
            facade->nextPage();
            swapped += facade->getSparePagesShown() - before;
            QMutexLocker locker(service->getMutex());
            TextPageService layout(facade, false);
            Page fresh;
            const PageCursors at = facade->getPageIndexService()->cursors();
            if (spread) {
                layout.prepareDoublePage(&fresh, at);
            } else {
                layout.prepareSinglePage(&fresh, at);
            }
            ASSERT_EQ(describe(fresh, spread), describe(*facade->getPage(), spread))
                << "turn " << turn << " to " << at.left.blockIndex << "/" << at.left.pageIndex;
        }
        EXPECT_GT(swapped, 30);
    }
}

INSTANTIATE_TEST_SUITE_P(Books, ReaderServiceCorpusTest,
                         ::testing::Values("live-manual-en.epub", "tang300-gbk.txt"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param).substr(0, std::string(info.param).find('.')) ==
                                            "live-manual-en"
                                        ? std::string("live_manual_en")
                                        : std::string("tang300");
                         });

}  // namespace
