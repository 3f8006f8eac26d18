// Opens books through the reading engine as the reading window does (the
// parse on a parse pool, the first page prepared on a work pool after the
// first finishPart under the reading mutex, painting into an image through
// the facade), with the real font and measuring, and prints against the bar:
//   - open to the first painted page: first open (empty parse cache) and
//     second open, from block 0, from the middle block and from the middle
//     page of the largest block;
//   - page turns (prepare and paint) over every page forward, single pages of
//     1000 x 800 and spreads of 2000 x 800: median and 99th percentile, in
//     wall time and in the thread's processor time, and the time to the
//     complete page (painted again once the pictures it went without are made);
//   - a text-size change to the first painted page and to the whole book
//     paginated again, and to the first painted page at the start, the
//     middle and the end of the largest content file;
//   - peak resident memory after every page has been shown;
//   - pages whose layout runs below the page bottom or leaves characters out;
//   - the whole book's first open against `mutool draw -F stext`.
//
//   reading_bench [--repeat N] BOOK.epub|BOOK.txt ...    (a "-gbk.txt" book is re-encoded to UTF-8 first)
//   reading_bench --text BOOK...
//   reading_bench --pages 1,5,9 [--theme 1..5] [--double] [--size N] [--out DIR] BOOK
//   reading_bench --catalog BOOK
//
// The --text form reads every page of each book as text instead, single pages
// of 1000 x 800 and spreads of 2000 x 800: lines ending inside a word without
// a hyphen, lines ending in a hyphen where the word's dictionary allows none,
// lines starting with a mark of the head list, pages whose last line ends
// early, lines whose words touch, quotes and apostrophes set wide next to a
// letter, words split at an apostrophe, hyphens inside code and names, lines
// ending in an opening mark or going on with a full-width closing mark,
// lines past the text column (bars 0), and the least contrast of a word with
// its background in each theme (bar 3:1).
// The --catalog form lists the table of contents and the links inside the
// book, each with the page it leads to and that page's first words.
// The second form writes the chosen pages as PNG files. Each book (and each
// repeat) runs in a process of its own, so its peak memory is its own.
#include "app/foundation/config/AppPaths.h"
#include "app/foundation/config/ConfigBaseService.h"
#include "app/foundation/log/QTLogService.h"
#include "app/foundation/paint/PaintService.h"
#include "app/foundation/theme/PageStyle.h"
#include "app/foundation/theme/ThemeService.h"
#include "bench/BenchMachine.h"
#include "bench/BenchSupport.h"
#include "bench/BenchVerdicts.h"
#include "core/foundation/model/Book.h"
#include "core/foundation/model/Catalog.h"
#include "core/foundation/model/Position.h"
#include "core/parse/host/ParseResult.h"
#include "reader/engine/api/ReadAreaInterface.h"
#include "reader/engine/api/SDKParaInfo.h"
#include "reader/engine/config/ConfigCoreService.h"
#include "reader/engine/element/TextWordElement.h"
#include "reader/engine/facade/AbstractReadPaintService.h"
#include "reader/engine/layout/ElementArea.h"
#include "reader/engine/layout/Page.h"
#include "reader/engine/layout/TableRow.h"
#include "reader/engine/layout/TableUnit.h"
#include "reader/engine/layout/TextLine.h"
#include "reader/engine/layout/TextPage.h"
#include "reader/engine/layout/TextPageService.h"
#include "reader/engine/paint/PagePaintService.h"
#include "reader/engine/paint/ReadableColours.h"
#include "reader/engine/style/QTTextStyle.h"
#include "reader/engine/local/ReaderInitService.h"
#include "reader/engine/open/ReaderClientService.h"
#include "reader/engine/open/ReaderService.h"
#include "reader/engine/parse/ParseFinishData.h"
#include "reader/engine/parse/QTBookCleanService.h"
#include "tests/reader/engine/support/CorpusBook.h"
#include "tests/reader/engine/support/PageContract.h"
#include "tests/reader/engine/support/ParseReportReadArea.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QMutexLocker>
#include <QPainter>
#include <QTemporaryDir>
#include <QThreadPool>

#include <fcntl.h>
#include <sys/resource.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point from) { return std::chrono::duration<double, std::milli>(Clock::now() - from).count(); }

// This thread's processor time in milliseconds, which other programs on a
// busy machine do not inflate.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

constexpr int AreaWidth = 1000;  // one page; a spread is two
constexpr int AreaHeight = 800;
constexpr int TextSize = 18;
constexpr int ChangedTextSize = 20;

long peakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The reading window as far as the engine sees it: the parse's reports
// (finishPart starts the preparation of the page to show, as the window's
// page job does) and the theme; everything else does nothing.
class BenchWindow : public ParseReportReadArea {
public:
    std::function<void()> onFinishAll;
    PageStyle* style = nullptr;
    // Repaints asked for since the last paint: pictures made after it.
    int repaintsAsked = 0;

    void finishAll(bool catalogBuilt) override
    {
        ParseReportReadArea::finishAll(catalogBuilt);
        if (onFinishAll) onFinishAll();
    }
    PageStyle* getCurrentPageStyle() override { return style; }
    void repaint() override { ++repaintsAsked; }
};

// A one-shot event another thread sets.
class Event {
public:
    void set()
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
        changed.notify_all();
    }
    void wait()
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return done; });
    }
    void reset()
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = false;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
};

struct OpenSteps {
    double toFinishPart = 0;
    double queued = 0;
    double prepare = 0;
    double paint = 0;
    // To the page painted again with every picture, once they are made (the
    // first paint leaves out those not made yet); 0 when it left out none.
    double withPictures = 0;
};

// One book opened in a reading window of one page of 1000 x 800 (or a spread
// of two) through its own ReaderService, in the window's order.
class OpenedBook {
public:
    OpenedBook(const std::string& path, const QString& cacheFolder, PageIndexService::PageNum mode, int textSize,
               const QString& theme)
        : settings(QStringLiteral("-1"), QStringLiteral("1"), &settingsPool)
    {
        window.style = ThemeService::getPageStyleMap()->value(theme);
        settings.setReaderAreaSize(QSize(AreaWidth, AreaHeight));
        settings.setPageNum(mode);
        settings.setTextSize(textSize);
        parsePool.setMaxThreadCount(1);
        workPool.setMaxThreadCount(1);
        // The window makes the folder of a TXT book's chapters before it parses.
        QDir().mkpath(ReaderClientService::txtChapterFolder(cacheFolder, path));

        auto* book = new Book();
        book->bookId = "1";
        book->path = path;
        QString cachePath = cacheFolder;
        QString templatePath = QStringLiteral(LUMENARY_TEMPLATE);
        reader = std::make_unique<ReaderService>(&window, book, &cachePath, &templatePath,
                                                 new SDKParaInfo(QStringLiteral("-1"), "app", "key"), &settings,
                                                 &workPool, false);
        reader->setClose(false);
        reader->initRowHeadTailChar();
        facade = reader->getAbstractReadService();
        facade->getPageIndexService()->setPageNum(mode);
        bookOf = book;

        // The window reports the handle it was given; the page job works on a copy.
        window.onFinishPart = [this](PageIndexHandle* reported) {
            PageIndexHandle page = *reported;
            if (facade->getParseFinishData() == nullptr) {
                facade->createParagraphBuilder();
            }
            partSeen = true;
            partAt = Clock::now();
            workPool.start([this, page]() mutable {
                jobStartAt = Clock::now();
                {
                    QMutexLocker locker(reader->getMutex());
                    facade->handleNextPageIndex(&page);
                    facade->preparePage();
                }
                preparedAt = Clock::now();
                prepared.set();
            });
        };
        window.onFinishAll = [this] { facade->setParseFinish(true); };
        // The window is on screen before its book opens: its backing store
        // exists, so the open does not pay for a new image's first touch.
        const bool spread = mode == PageIndexService::DoublePage;
        image = QImage(QSize(spread ? 2 * AreaWidth : AreaWidth, AreaHeight), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
    }

    // The window's close: stop the parse, wait for it, free the book's model,
    // then the reading objects.
    ~OpenedBook()
    {
        reader->setClose(true);
        reader->cancelOpenBook();
        parsePool.waitForDone();
        QTBookCleanService(bookOf).clear();
        reader.reset();
    }

    // Starts the parse from the packed position and returns the time from
    // begin until the first page is painted; the parse goes on.
    double openToFirstPaint(qint64 start, bool isSaveData, Clock::time_point begin = Clock::now())
    {
        prepared.reset();
        parsed.reset();
        partSeen = false;
        facade->setParseFinish(false);
        parsePool.start([this, start, isSaveData, begin] {
            reader->setParseReturned(false);
            result = reader->parseBook(start, isSaveData, &information);
            reader->setParseReturned(true);
            parseMs = msSince(begin);
            // finishPart comes on a parse thread before the parse returns.
            if (!partSeen) prepared.set();
            parsed.set();
        });
        prepared.wait();
        if (!partSeen) return -1;
        paint();
        const Clock::time_point painted = Clock::now();
        auto ms = [](Clock::time_point from, Clock::time_point to) {
            return std::chrono::duration<double, std::milli>(to - from).count();
        };
        const int without = picturesPaintedWithout();
        paintAgainOncePicturesAreMade();
        const double complete = picturesPaintedWithout() > without ? msSince(begin) : 0;
        steps = {ms(begin, partAt), ms(partAt, jobStartAt), ms(jobStartAt, preparedAt), ms(preparedAt, painted),
                 complete};
        return ms(begin, painted);
    }

    // Waits for the parse; its end, from the begin of the open.
    double waitForParse()
    {
        parsed.wait();
        if (result != ParseResult::Success) {
            std::fprintf(stderr, "%s: the parse gave %d: %s\n", bookOf->path.c_str(), result, information.c_str());
        }
        return parseMs;
    }

    // A text-size change: the window cancels the parse, keeps the start of
    // the shown page and parses again from there with the new size, keeping
    // the block data. The time to the first painted page.
    double changeTextSize(int size)
    {
        const Clock::time_point begin = Clock::now();
        reader->cancelOpenBook();
        parsePool.waitForDone();
        Position shown;
        {
            QMutexLocker locker(reader->getMutex());
            facade->getParseFinishData()->getPositionByPageIndex(facade->getPageIndexService()->getPageIndexLeft(),
                                                                &shown);
        }
        settings.setTextSize(size);
        return openToFirstPaint(shown.getCurrentNumber(), false, begin);
    }

    void showPage(PageIndexHandle page)
    {
        QMutexLocker locker(reader->getMutex());
        facade->handleNextPageIndex(&page);
        facade->preparePage();
    }

    int picturesPaintedWithout()
    {
        return static_cast<AbstractReadPaintService*>(facade)->getPagePaintService()->getPicturesPaintedWithout();
    }

    // As the window does when the pictures a paint left out are made: waits
    // for them, and paints again when the engine asks. With ahead, also for
    // the pictures asked for ahead.
    void paintAgainOncePicturesAreMade(bool ahead = true)
    {
        PagePaintService* pages = static_cast<AbstractReadPaintService*>(facade)->getPagePaintService();
        if (ahead) {
            pages->waitForPictures();
        } else {
            pages->waitForPicturesPaintedWithout();
        }
        QCoreApplication::sendPostedEvents();
        if (window.repaintsAsked > 0) {
            window.repaintsAsked = 0;
            paint();
        }
    }

    // Paints the shown page or spread into the window's image, as the window's
    // paint handler does.
    const QImage& paint()
    {
        image.fill(QColor(window.style != nullptr ? window.style->backgroundColor : QStringLiteral("#ffffff")));
        QPainter qp(&image);
        PaintService painter(&qp);
        QMutexLocker locker(reader->getMutex());
        facade->paint(&painter, settings.getPageNum());
        return image;
    }

    // The reading settings save in the background, as the window's do (a
    // text-size change writes its row there, not on the way to the page).
    QThreadPool settingsPool;
    ConfigCoreService settings;
    BenchWindow window;
    QThreadPool parsePool;
    QThreadPool workPool;
    std::unique_ptr<ReaderService> reader;
    AbstractReadService* facade = nullptr;
    Book* bookOf = nullptr;  // the reader's
    Event prepared;
    Event parsed;
    std::atomic<bool> partSeen{false};
    Clock::time_point partAt;
    Clock::time_point jobStartAt;
    Clock::time_point preparedAt;
    // The last open's steps: to finishPart, waiting for the work pool, the
    // preparation (paragraph builder and layout), the paint.
    OpenSteps steps;
    int result = -1;
    double parseMs = 0;
    std::string information;
    QImage image;
};

bool isNone(const PageIndexHandle& h) { return h.blockIndex == -1 && h.pageIndex == -1; }

struct Turns {
    double prepareMedian = 0;  // nextPage: cursors, history save queued, layout
    double paintMedian = 0;
    double median = 0;
    double p99 = 0;
    double max = 0;
    // The same in this thread's processor time.
    double cpuMedian = 0;
    double cpuP99 = 0;
    double cpuMax = 0;
    // To the complete page: the turn, or the turn and the paint once the
    // pictures it went without are made.
    double completeP99 = 0;
    double completeMax = 0;
    // The slowest turn: the page it showed and its two parts.
    PageIndexHandle slowest;
    double slowestPrepare = 0;
    double slowestPaint = 0;
    int pages = 0;
    int broken = 0;
    char firstBroken[240] = {0};
    // Pictures a turn's paint left out (the decoder had not made them yet),
    // painted once made.
    int picturesLeftOut = 0;
    int repaints = 0;
};

// Checks a shown side against the contract.
void checkSide(OpenedBook& opened, PageContract& contract, const PageIndexHandle& page, const TextPage* side,
               Turns& turns)
{
    ParseFinishData* data = opened.facade->getParseFinishData();
    const PageContract::Side kept = contract.check(side, page);
    // The reading faults are the text figures' (--text).
    PageIndexHandle shown = page;
    if (kept.broken && turns.broken++ == 0) {
        std::snprintf(turns.firstBroken, sizeof turns.firstBroken,
                      "page %d (%d,%d): %d characters missing, first %s; %d of the next page; lowest line %d, "
                      "page bottom %d",
                      data->getPageIndex(&shown), page.blockIndex, page.pageIndex, kept.missing,
                      kept.firstMissing.c_str(), kept.overrun, kept.lowest, contract.pageBottom());
    }
}

// From the book's first page, turns forward through every page (nextPage and
// a paint, as a key press does), checking each page shown.
Turns turnThrough(OpenedBook& opened)
{
    Turns turns;
    AbstractReadService& facade = *opened.facade;
    TextPageService layout(&facade, false);
    PageContract contract(facade, opened.settings.getCurrentReadAreaConfig(), layout);
    const bool spread = opened.settings.getPageNum() == PageIndexService::DoublePage;
    // After a re-layout from inside a block, its first pages lie below page 0.
    PageIndexHandle first(0, 0);
    while (facade.getParseFinishData()->getPreviousPage(&first)) {
    }
    opened.showPage(first);
    opened.paint();
    const int leftOutBefore = opened.picturesPaintedWithout();
    std::vector<double> times;
    std::vector<double> cpu;
    std::vector<double> prepares;
    std::vector<double> paints;
    std::vector<double> complete;
    for (;;) {
        PageIndexService* index = facade.getPageIndexService();
        const PageIndexHandle left = *index->getPageIndexLeft();
        const PageIndexHandle right = *index->getPageIndexRight();
        checkSide(opened, contract, left, facade.getPage()->leftPage.get(), turns);
        ++turns.pages;
        if (spread && !isNone(right)) {
            checkSide(opened, contract, right, facade.getPage()->rightPage.get(), turns);
            ++turns.pages;
        }
        const int leftOutSoFar = opened.picturesPaintedWithout();
        const Clock::time_point begin = Clock::now();
        const double cpuBegin = threadCpuMs();
        facade.nextPage();
        const PageIndexHandle now = *index->getPageIndexLeft();
        if (now.blockIndex == left.blockIndex && now.pageIndex == left.pageIndex) {
            break;  // the last page
        }
        const Clock::time_point turned = Clock::now();
        opened.paint();
        times.push_back(msSince(begin));
        cpu.push_back(threadCpuMs() - cpuBegin);
        prepares.push_back(std::chrono::duration<double, std::milli>(turned - begin).count());
        paints.push_back(msSince(turned));
        if (times.back() > turns.max) {
            turns.max = times.back();
            turns.slowest = now;
            turns.slowestPrepare = prepares.back();
            turns.slowestPaint = paints.back();
        }
        if (opened.picturesPaintedWithout() > leftOutSoFar) {
            // The reader looks at the page: it is complete once painted again
            // with the pictures the turn went without.
            opened.paintAgainOncePicturesAreMade(false);
            ++turns.repaints;
            complete.push_back(msSince(begin));
        } else {
            complete.push_back(times.back());
        }
        // The window's event loop between two turns: a picture made since is painted.
        QCoreApplication::sendPostedEvents();
        if (opened.window.repaintsAsked > 0) {
            opened.window.repaintsAsked = 0;
            ++turns.repaints;
            opened.paint();
        }
    }
    turns.picturesLeftOut = opened.picturesPaintedWithout() - leftOutBefore;
    turns.median = percentile(times, 0.5);
    turns.prepareMedian = percentile(prepares, 0.5);
    turns.paintMedian = percentile(paints, 0.5);
    turns.p99 = percentile(times, 0.99);
    turns.cpuMedian = percentile(cpu, 0.5);
    turns.cpuP99 = percentile(cpu, 0.99);
    turns.cpuMax = cpu.empty() ? 0 : *std::max_element(cpu.begin(), cpu.end());
    turns.completeP99 = percentile(complete, 0.99);
    turns.completeMax = complete.empty() ? 0 : *std::max_element(complete.begin(), complete.end());
    return turns;
}

struct Figures {
    int result = -1;
    int blocks = 0;
    int pages = 0;
    double firstOpen = 0;
    OpenSteps firstOpenSteps;
    OpenSteps secondOpenSteps;
    OpenSteps relayoutSteps;
    // At the second page, the middle page and the last page of the largest content file.
    static constexpr int Places = 3;
    OpenSteps relayoutLargestSteps[Places];
    OpenSteps firstMiddleSteps;
    OpenSteps secondMiddleSteps;
    double secondOpen = 0;
    double firstOpenMiddle = 0;
    double secondOpenMiddle = 0;
    double firstOpenMiddlePage = 0;
    double secondOpenMiddlePage = 0;
    double wholeBook = 0;
    Turns single;
    Turns spread;
    // Every page again after the text-size changes inside the largest file.
    Turns afterChanges;
    double relayoutFirst = 0;
    double relayoutAll = 0;
    // False when no page was found from the middle block on: no change measured.
    bool middleFound = true;
    // Changes back and forth inside the largest content file, at each place,
    // from one text size to the other; false where the place was not found in
    // the layout of the size before, and no change was measured there.
    double relayoutLargest[Places] = {};
    bool placeFound[Places] = {};
    int relayoutFrom[Places] = {};
    int relayoutTo[Places] = {};
    long peakAfterPagesKiB = 0;
    long peakKiB = 0;
};

// The block with the most pages, and its page count: a reader opening inside
// it waits for the largest content file.
std::pair<int, int> largestBlock(ParseFinishData* data)
{
    std::map<int, int> pagesOfBlock;
    PageIndexHandle page(0, 0);
    do {
        ++pagesOfBlock[page.blockIndex];
    } while (data->getNextPage(&page));
    return *std::max_element(pagesOfBlock.begin(), pagesOfBlock.end(),
                             [](const auto& a, const auto& b) { return a.second < b.second; });
}

// The start of a page of the block, as a position number.
qint64 pageStart(ParseFinishData* data, int block, int page)
{
    PageIndexHandle handle(block, page);
    Position start(0, 0, 0);
    data->getPositionByPageIndex(&handle, &start);
    return start.getCurrentNumber();
}

// The first page at or after the block's start (a block may have no page of
// its own: a cover picture's file, an empty one); a none handle when no page
// follows.
PageIndexHandle firstPageFrom(ParseFinishData* data, int block)
{
    PageIndexHandle page(0, 0);
    do {
        if (page.blockIndex >= block) return page;
    } while (data->getNextPage(&page));
    return PageIndexHandle(-1, -1);
}

// Everything measured for one book, in this process.
Figures measureBook(const std::string& path)
{
    Figures f;
    qint64 middlePage = 0;
    // The second, the middle and the last page of the largest block.
    qint64 places[Figures::Places] = {};
    QTemporaryDir cache;
    QTemporaryDir middleCache;
    QTemporaryDir middlePageCache;
    QTemporaryDir spreadCache;
    const QString theme = QStringLiteral("4");
    {
        OpenedBook opened(path, cache.path(), PageIndexService::SinglePage, TextSize, theme);
        f.firstOpen = opened.openToFirstPaint(0, true);
        f.firstOpenSteps = opened.steps;
        f.wholeBook = opened.waitForParse();
        f.result = opened.result;
        if (f.result != ParseResult::Success) return f;
        f.blocks = opened.facade->getParseFinishData()->getBlockCount();
        f.pages = opened.facade->getParseFinishData()->getTotalPageCount();
        const auto [largest, pages] = largestBlock(opened.facade->getParseFinishData());
        const int placePages[Figures::Places] = {std::min(1, pages - 1), pages / 2, pages - 1};
        for (int place = 0; place < Figures::Places; ++place) {
            places[place] = pageStart(opened.facade->getParseFinishData(), largest, placePages[place]);
        }
        middlePage = places[1];
        f.single = turnThrough(opened);
        f.peakAfterPagesKiB = peakKiB();
    }
    {
        // Before the text size changes: a re-layout keeps its own layout.
        OpenedBook opened(path, cache.path(), PageIndexService::SinglePage, TextSize, theme);
        f.secondOpen = opened.openToFirstPaint(0, true);
        f.secondOpenSteps = opened.steps;
        opened.waitForParse();
        // The read-position saves queued on the work pool end first, as they
        // would while the reader reads before changing the size.
        opened.workPool.waitForDone();

        // The text size changes on a page in the middle of the book.
        int size = TextSize;
        const PageIndexHandle middle = firstPageFrom(opened.facade->getParseFinishData(), f.blocks / 2);
        f.middleFound = !isNone(middle);
        if (f.middleFound) {
            opened.showPage(middle);
            opened.paint();
            size = ChangedTextSize;
            f.relayoutFirst = opened.changeTextSize(size);
            f.relayoutSteps = opened.steps;
            f.relayoutAll = opened.waitForParse();
            opened.workPool.waitForDone();
        }

        // Back and forth inside the largest content file, near its start, in
        // its middle and at its end: the work must follow the page, not the
        // length of the file or the place in it.
        for (int place = 0; place < Figures::Places; ++place) {
            const std::unique_ptr<PageIndexHandle> inLargest =
                opened.facade->getParseFinishData()->getPageIndexByPosition(places[place]);
            f.placeFound[place] = !isNone(*inLargest);
            if (!f.placeFound[place]) {
                continue;
            }
            opened.showPage(*inLargest);
            opened.paint();
            f.relayoutFrom[place] = size;
            size = size == TextSize ? ChangedTextSize : TextSize;
            f.relayoutTo[place] = size;
            f.relayoutLargest[place] = opened.changeTextSize(size);
            f.relayoutLargestSteps[place] = opened.steps;
            opened.waitForParse();
            opened.workPool.waitForDone();
        }
        f.afterChanges = turnThrough(opened);
    }
    const qint64 middle = Position::makeStaticNumber(f.blocks / 2, 0, 0);
    for (int open = 0; open < 2; ++open) {
        OpenedBook opened(path, middleCache.path(), PageIndexService::SinglePage, TextSize, theme);
        (open == 0 ? f.firstOpenMiddle : f.secondOpenMiddle) = opened.openToFirstPaint(middle, true);
        (open == 0 ? f.firstMiddleSteps : f.secondMiddleSteps) = opened.steps;
        opened.waitForParse();
    }
    for (int open = 0; open < 2; ++open) {
        OpenedBook opened(path, middlePageCache.path(), PageIndexService::SinglePage, TextSize, theme);
        (open == 0 ? f.firstOpenMiddlePage : f.secondOpenMiddlePage) = opened.openToFirstPaint(middlePage, true);
        opened.waitForParse();
    }
    {
        OpenedBook opened(path, spreadCache.path(), PageIndexService::DoublePage, TextSize, theme);
        opened.openToFirstPaint(0, true);
        opened.waitForParse();
        f.spread = turnThrough(opened);
    }
    f.peakKiB = peakKiB();
    return f;
}

// The process-wide set-up of the reading window's application: offscreen,
// HOME (database, log) in a temporary folder, the core's hooks, the themes.
struct Application {
    explicit Application(int& argc, char** argv)
    {
        if (qgetenv("QT_QPA_PLATFORM").isEmpty()) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        qputenv("HOME", home.path().toLocal8Bit());
        app = std::make_unique<QApplication>(argc, argv);
        AppPaths::setBasePath(home.path());
        AppPaths::setDatabaseFilePath(home.path() + "/data");
        log = std::make_unique<QTLogService>(home.path() + "/log.txt");
        log->installLog();
        ReaderInitService::initReaderObject();
        ReaderInitService::initTheme();
        ConfigBaseService(ConfigCoreService::dataBaseName()).init();
        // The application has read the font list before any book opens (its
        // start sets fontconfig up beside the UI thread, before the main
        // window), as window_bench's process has.
        QFontDatabase().families();
        // And its start-up warm-up has run before the reader opens a book:
        // the faces the parse threads measure with, the reading font's faces,
        // and the reading size's common glyphs drawn on the thread that paints.
        ReaderInitService::warmUp(ConfigCoreService::ReadingFontFamily);
        ReaderInitService::warmUpDrawing(ConfigCoreService::ReadingFontFamily);
        ReaderInitService::waitForWarmUp();
    }

    QTemporaryDir home{QDir::tempPath() + "/lumenary-bench-home-XXXXXX"};
    std::unique_ptr<QApplication> app;
    std::unique_ptr<QTLogService> log;
};

// Longest mutool may take over a book before it is stopped.
constexpr int MutoolLimitSeconds = 60;

// Wall time of mutool's structured-text pass over the book; -1 when it could
// not run, -2 when it ran and failed, -3 when it was stopped at the limit.
double mutoolMs(const std::string& path)
{
    if (access("/usr/bin/mutool", X_OK) != 0) return -1;
    std::fflush(nullptr);  // the child must not write our buffered lines again
    const Clock::time_point begin = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        execl("/usr/bin/mutool", "mutool", "draw", "-q", "-F", "stext", "-o", "/dev/null", path.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (msSince(begin) > MutoolLimitSeconds * 1000.0) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return -3;
        }
        usleep(1000);
    }
    const double ms = msSince(begin);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -2;
}

double median(std::vector<double> values) { return percentile(std::move(values), 0.5); }


int benchmark(int argc, char** argv, const std::vector<std::string>& books, int repeat)
{
    printMachineSpeed();
    bool allPass = true;
    for (const std::string& given : books) {
        TempDir folder;
        const std::string path = utf8Book(given, folder);
        if (path.empty()) {
            std::printf("%s: cannot be re-encoded to UTF-8\n", given.c_str());
            allPass = false;
            continue;
        }
        std::vector<Figures> runs;
        std::vector<double> mutool;
        int lost = 0;
        for (int r = 0; r < repeat; ++r) {
            Figures f;
            long childPeakKiB = 0;
            if (!runInChild(
                    [&] {
                        Application application(argc, argv);
                        return measureBook(path);
                    },
                    f, childPeakKiB)) {
                std::fprintf(stderr, "%s: the measuring process of run %d ended without figures\n", path.c_str(),
                             r + 1);
                ++lost;
                continue;
            }
            runs.push_back(f);
            // Only a book this reader opens is worth the comparison.
            if (f.result == ParseResult::Success) mutool.push_back(mutoolMs(path));
        }
        if (runs.empty() || runs.front().result != ParseResult::Success) {
            std::printf("%s: could not be opened\n", given.c_str());
            allPass = false;
            continue;
        }
        auto med = [&](auto field) {
            std::vector<double> values;
            for (const Figures& f : runs) values.push_back(field(f));
            return median(values);
        };
        const Figures& last = runs.back();
        const double firstOpen = med([](const Figures& f) { return f.firstOpen; });
        const double secondOpen = med([](const Figures& f) { return f.secondOpen; });
        const double firstMiddle = med([](const Figures& f) { return f.firstOpenMiddle; });
        const double secondMiddle = med([](const Figures& f) { return f.secondOpenMiddle; });
        const double firstMiddlePage = med([](const Figures& f) { return f.firstOpenMiddlePage; });
        const double secondMiddlePage = med([](const Figures& f) { return f.secondOpenMiddlePage; });
        const double whole = med([](const Figures& f) { return f.wholeBook; });
        const double singleMedian = med([](const Figures& f) { return f.single.median; });
        const double singleP99 = med([](const Figures& f) { return f.single.p99; });
        const double singleMax = med([](const Figures& f) { return f.single.max; });
        const double spreadMedian = med([](const Figures& f) { return f.spread.median; });
        const double spreadP99 = med([](const Figures& f) { return f.spread.p99; });
        const double spreadMax = med([](const Figures& f) { return f.spread.max; });
        const double relayoutFirst = med([](const Figures& f) { return f.relayoutFirst; });
        const double relayoutAll = med([](const Figures& f) { return f.relayoutAll; });
        const double peak = med([](const Figures& f) { return f.peakAfterPagesKiB / 1024.0; });
        const double peakEnd = med([](const Figures& f) { return f.peakKiB / 1024.0; });
        const double tool = median(mutool);

        std::printf("%s: %d blocks, %d pages (1000 x 800, text size %d, theme 4), medians of %d of %d runs\n",
                    given.c_str(), last.blocks, last.pages, TextSize, static_cast<int>(runs.size()), repeat);
        auto line = [&](const char* label, double value, const char* unit, bool pass) {
            std::printf("  %-52s %9.1f %-4s %s\n", label, value, unit, BenchVerdicts::word(pass));
            allPass = allPass && pass;
        };
        if (lost > 0) {
            line("runs lost (the measuring process ended without figures)", lost, "", false);
        }
        auto steps = [&](const char* label, auto member) {
            const double toPart = med([&](const Figures& f) { return member(f).toFinishPart; });
            const double queued = med([&](const Figures& f) { return member(f).queued; });
            const double prepare = med([&](const Figures& f) { return member(f).prepare; });
            const double painting = med([&](const Figures& f) { return member(f).paint; });
            const double complete = med([&](const Figures& f) { return member(f).withPictures; });
            std::printf("    %s: to finishPart %.1f, work pool wait %.1f, prepare %.1f, paint %.1f ms", label, toPart,
                        queued, prepare, painting);
            if (complete > 0) {
                std::printf("; with its pictures painted again at %.1f ms", complete);
            }
            std::printf("\n");
        };
        line("open to first painted page, first open, block 0", firstOpen, "ms", firstOpen <= 100);
        steps("first open", [](const Figures& f) { return f.firstOpenSteps; });
        line("open to first painted page, second open, block 0", secondOpen, "ms", secondOpen <= 100);
        steps("second open", [](const Figures& f) { return f.secondOpenSteps; });
        line("open to first painted page, first open, middle block", firstMiddle, "ms", firstMiddle <= 100);
        steps("first open", [](const Figures& f) { return f.firstMiddleSteps; });
        line("open to first painted page, second open, middle block", secondMiddle, "ms", secondMiddle <= 100);
        steps("second open", [](const Figures& f) { return f.secondMiddleSteps; });
        line("open to first painted page, first open, middle page", firstMiddlePage, "ms", firstMiddlePage <= 100);
        line("open to first painted page, second open, middle page", secondMiddlePage, "ms",
             secondMiddlePage <= 100);
        line("page turn 1000 x 800, median", singleMedian, "ms", singleMedian < 4);
        std::printf("    of which nextPage %.1f, paint %.1f ms (medians)\n",
                    med([](const Figures& f) { return f.single.prepareMedian; }),
                    med([](const Figures& f) { return f.single.paintMedian; }));
        line("page turn 1000 x 800, 99th percentile", singleP99, "ms", singleP99 < 16);
        line("page turn 1000 x 800, slowest", singleMax, "ms", singleMax <= 33);
        std::printf("    last run's slowest: to page (%d,%d), nextPage %.1f, paint %.1f ms\n",
                    last.single.slowest.blockIndex, last.single.slowest.pageIndex, last.single.slowestPrepare,
                    last.single.slowestPaint);
        std::printf("    in the thread's processor time: median %.2f, 99th percentile %.1f, slowest %.1f ms\n",
                    med([](const Figures& f) { return f.single.cpuMedian; }),
                    med([](const Figures& f) { return f.single.cpuP99; }),
                    med([](const Figures& f) { return f.single.cpuMax; }));
        std::printf("    pictures a turn's paint left out, painted once made: %d (%d repaints)\n",
                    last.single.picturesLeftOut, last.single.repaints);
        const double singleComplete = med([](const Figures& f) { return f.single.completeP99; });
        line("page turn 1000 x 800 to the complete page, 99th pct", singleComplete, "ms", singleComplete < 16);
        std::printf("    slowest %.1f ms (pictures included: painted again once made)\n",
                    med([](const Figures& f) { return f.single.completeMax; }));
        line("page turn 2000 x 800 spread, median", spreadMedian, "ms", spreadMedian < 4);
        std::printf("    of which nextPage %.1f, paint %.1f ms (medians)\n",
                    med([](const Figures& f) { return f.spread.prepareMedian; }),
                    med([](const Figures& f) { return f.spread.paintMedian; }));
        line("page turn 2000 x 800 spread, 99th percentile", spreadP99, "ms", spreadP99 < 16);
        line("page turn 2000 x 800 spread, slowest", spreadMax, "ms", spreadMax <= 33);
        std::printf("    last run's slowest: to page (%d,%d), nextPage %.1f, paint %.1f ms\n",
                    last.spread.slowest.blockIndex, last.spread.slowest.pageIndex, last.spread.slowestPrepare,
                    last.spread.slowestPaint);
        std::printf("    in the thread's processor time: median %.2f, 99th percentile %.1f, slowest %.1f ms\n",
                    med([](const Figures& f) { return f.spread.cpuMedian; }),
                    med([](const Figures& f) { return f.spread.cpuP99; }),
                    med([](const Figures& f) { return f.spread.cpuMax; }));
        std::printf("    pictures a turn's paint left out, painted once made: %d (%d repaints)\n",
                    last.spread.picturesLeftOut, last.spread.repaints);
        const double spreadComplete = med([](const Figures& f) { return f.spread.completeP99; });
        line("page turn 2000 x 800 spread to the complete page, p99", spreadComplete, "ms", spreadComplete < 16);
        std::printf("    slowest %.1f ms (pictures included: painted again once made)\n",
                    med([](const Figures& f) { return f.spread.completeMax; }));
        char label[80];
        const bool middleFound =
            std::all_of(runs.begin(), runs.end(), [](const Figures& f) { return f.middleFound; });
        if (middleFound) {
            std::snprintf(label, sizeof label, "text size %d -> %d to first painted page", TextSize, ChangedTextSize);
            line(label, relayoutFirst, "ms", relayoutFirst <= 50);
            steps("text size change", [](const Figures& f) { return f.relayoutSteps; });
            std::snprintf(label, sizeof label, "text size %d -> %d to whole book paginated", TextSize, ChangedTextSize);
            std::printf("  %-52s %9.1f ms\n", label, relayoutAll);
        } else {
            std::printf("  text-size change from the middle block on: no page found, nothing measured   FAIL\n");
            allPass = false;
        }
        const char* placeNames[Figures::Places] = {"start", "middle", "end"};
        for (int place = 0; place < Figures::Places; ++place) {
            const bool found =
                std::all_of(runs.begin(), runs.end(), [place](const Figures& f) { return f.placeFound[place]; });
            if (!found) {
                std::printf("  text-size change at the largest file's %s: the page was not found in the layout, "
                            "nothing measured   FAIL\n",
                            placeNames[place]);
                allPass = false;
                continue;
            }
            std::snprintf(label, sizeof label, "text size %d -> %d, largest file's %s, to page",
                          last.relayoutFrom[place], last.relayoutTo[place], placeNames[place]);
            const double value = med([place](const Figures& f) { return f.relayoutLargest[place]; });
            line(label, value, "ms", value <= 50);
            steps("text size change", [place](const Figures& f) { return f.relayoutLargestSteps[place]; });
        }
        line("peak resident memory after every page shown", peak, "MiB", peak <= 160);
        std::printf("  %-52s %9.1f MiB\n", "peak resident memory at the end of the run", peakEnd);
        const int broken = last.single.broken + last.spread.broken;
        line("page sides below the bottom, missing or overrunning", broken, "", broken == 0);
        if (last.single.broken > 0) std::printf("    single: %s\n", last.single.firstBroken);
        if (last.spread.broken > 0) std::printf("    spread: %s\n", last.spread.firstBroken);
        line("the same, after the changes inside the largest file", last.afterChanges.broken, "",
             last.afterChanges.broken == 0);
        if (last.afterChanges.broken > 0) std::printf("    %s\n", last.afterChanges.firstBroken);
        std::printf("  %-52s %9.1f ms\n", "whole book, first open (parse and pagination)", whole);
        if (tool == -1) {
            std::printf("  mutool: not installed, comparison skipped\n");
        } else if (tool == -2) {
            std::printf("  mutool: cannot read this book, comparison skipped\n");
        } else if (tool == -3) {
            std::printf("  mutool: stopped after %d s, comparison skipped\n", MutoolLimitSeconds);
        } else {
            std::printf("  %-52s %9.1f ms\n", "mutool draw -q -F stext -o /dev/null", tool);
            line("mutool time / whole book first open (at least 5)", tool / whole, "x", tool / whole >= 5);
        }
    }
    return allPass ? 0 : 1;
}

// Writes the chosen pages of the book as PNG files.
int pictures(int argc, char** argv, const std::string& given, const std::vector<int>& pages, int theme, bool spread,
             int size, const QString& out)
{
    TempDir folder;
    const std::string path = utf8Book(given, folder);
    if (path.empty()) return 1;
    Application application(argc, argv);
    if (!QDir().mkpath(out)) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(out));
        return 1;
    }
    QTemporaryDir cache;
    OpenedBook opened(path, cache.path(), spread ? PageIndexService::DoublePage : PageIndexService::SinglePage, size,
                      QString::number(theme));
    opened.openToFirstPaint(0, true);
    opened.waitForParse();
    if (opened.result != ParseResult::Success) return 1;
    ParseFinishData* data = opened.facade->getParseFinishData();
    const QString stem = QFileInfo(QString::fromStdString(path)).completeBaseName();
    int failed = 0;
    for (int number : pages) {
        PageIndexHandle h(0, 0);
        while (data->getPageIndex(&h) < number && data->getNextPage(&h)) {
        }
        if (data->getPageIndex(&h) != number) {
            std::fprintf(stderr, "%s has no page %d (%d pages)\n", path.c_str(), number, data->getTotalPageCount());
            ++failed;
            continue;
        }
        opened.showPage(h);
        // Written as the reader sees it once the pictures its first paint
        // went without are made.
        opened.paint();
        opened.paintAgainOncePicturesAreMade(false);
        const QString file = QStringLiteral("%1/%2-p%3-t%4-s%5%6.png")
                                 .arg(out, stem)
                                 .arg(number)
                                 .arg(theme)
                                 .arg(size)
                                 .arg(spread ? QStringLiteral("-double") : QString());
        if (!opened.paint().save(file)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            ++failed;
            continue;
        }
        std::printf("%s\n", qPrintable(file));
    }
    return failed == 0 ? 0 : 1;
}

// The text as a reader sees it, over every page of each book: lines that end
// inside a word without a hyphen, lines that end in a hyphen where the word's
// dictionary allows none, lines that go on a paragraph with a mark of the head
// list, pages whose last line ends early, lines whose words touch (single
// pages and spreads), and the least contrast of a word with what it is drawn
// on, per theme.
struct TextTally {
    int pages = 0, splitWords = 0, badHyphens = 0, headStarts = 0, endsEarly = 0, touching = 0;
    int wideQuotes = 0, apostropheSplits = 0, nameHyphens = 0, openAtEnd = 0, closeAtStart = 0, pastColumn = 0;
    int furthestPast = 0;
    std::string furthestPastLine;
    // The first offender of each kind, to show where a figure comes from.
    std::string firstHead, firstEarly, firstHyphen, firstTouching, firstSplit;
    std::string firstWideQuote, firstNameHyphen, firstOpenAtEnd, firstCloseAtStart, firstPastColumn;
    std::map<QString, double> least;
    std::map<QString, std::string> leastWhere;  // the word, its colour and what it is drawn on

    void add(const PageContract::Side& kept)
    {
        ++pages;
        const std::string where = "page " + std::to_string(pages) + ": ";
        if (kept.splitWords > 0 && splitWords == 0) firstSplit = where + kept.firstSplit;
        splitWords += kept.splitWords;
        if (kept.headStarts > 0 && headStarts == 0) firstHead = where + kept.firstHeadLine;
        headStarts += kept.headStarts;
        if (kept.cutShort && endsEarly == 0) firstEarly = where + kept.lastLine;
        endsEarly += kept.cutShort ? 1 : 0;
        if (kept.badHyphens > 0 && badHyphens == 0) firstHyphen = where + kept.firstBadHyphen;
        badHyphens += kept.badHyphens;
        if (kept.touching > 0 && touching == 0) firstTouching = where + kept.firstTouching;
        touching += kept.touching;
        // The counts of the reading faults, each with its first line.
        const auto count = [&](int added, int& total, const std::string& line, std::string& first) {
            if (added > 0 && total == 0) first = where + line;
            total += added;
        };
        count(kept.wideQuotes, wideQuotes, kept.firstWideQuote, firstWideQuote);
        apostropheSplits += kept.apostropheSplits;
        count(kept.nameHyphens, nameHyphens, kept.firstNameHyphen, firstNameHyphen);
        count(kept.openAtEnd, openAtEnd, kept.firstOpenAtEnd, firstOpenAtEnd);
        count(kept.closeAtStart, closeAtStart, kept.firstCloseAtStart, firstCloseAtStart);
        count(kept.pastColumn, pastColumn, kept.firstPastColumn, firstPastColumn);
        if (kept.furthestPast > furthestPast) {
            furthestPast = kept.furthestPast;
            furthestPastLine = where + kept.furthestPastLine;
        }
    }
};

// Every page (or spread) of the book in the mode, checked side by side.
TextTally readBook(OpenedBook& opened, bool spread, bool contrast)
{
    TextTally tally;
    AbstractReadService& facade = *opened.facade;
    TextPageService layout(&facade, false);
    PageContract contract(facade, opened.settings.getCurrentReadAreaConfig(), layout);
    PagePaintService painter(opened.bookOf, &facade, false);
    const auto* themes = ThemeService::getPageStyleMap();
    PageStyle* shownTheme = opened.window.style;
    PageContract::LineEdge before;
    PageIndexHandle h(0, 0);
    bool more = true;
    while (more) {
        opened.showPage(h);
        QMutexLocker locker(opened.reader->getMutex());
        std::vector<std::pair<TextPage*, PageIndexHandle>> sides{{facade.getPage()->leftPage.get(), h}};
        more = facade.getParseFinishData()->getNextPage(&h);
        if (spread && more) {
            sides.emplace_back(facade.getPage()->rightPage.get(), h);
            more = facade.getParseFinishData()->getNextPage(&h);
        }
        for (const auto& [side, page] : sides) {
            const PageContract::Side kept = contract.check(side, page, before);
            before = kept.last;
            tally.add(kept);
            if (!contrast) continue;
            for (auto theme = themes->begin(); theme != themes->end(); ++theme) {
                opened.window.style = theme.value();
                double& lowest = tally.least.emplace(theme.key(), 21.0).first->second;
                auto seen = [&](ElementArea* a, const QColor* block) {
                    if (a->element == nullptr || a->element->elementType() != TextElement::Word ||
                        static_cast<TextWordElement*>(a->element)->text == " ") {
                        return;
                    }
                    const QColor background = painter.backgroundOf(a, block);
                    const QColor colour = painter.wordColour(a, background);
                    const double ratio = ReadableColours::contrast(colour, background);
                    if (ratio < lowest) {
                        lowest = ratio;
                        tally.leastWhere[theme.key()] = "page " + std::to_string(tally.pages) + ": \"" +
                                                         static_cast<TextWordElement*>(a->element)->text + "\" " +
                                                         colour.name().toStdString() + " on " +
                                                         background.name().toStdString();
                    }
                };
                for (TextLine* line : side->lines) {
                    const QColor* block = line->style == nullptr ? nullptr : line->style->getBackgroundColor();
                    for (ElementArea* a : line->areas) seen(a, block);
                    if (line->tableRow == nullptr) continue;
                    for (const auto& unit : line->tableRow->units) {
                        for (const auto& cellLine : unit->cellLines) {
                            for (ElementArea* a : cellLine) seen(a, PagePaintService::cellBackground(unit.get()));
                        }
                    }
                }
            }
            opened.window.style = shownTheme;
        }
    }
    return tally;
}

int textFigures(int argc, char** argv, const std::vector<std::string>& books)
{
    Application application(argc, argv);
    bool allPass = true;
    for (const std::string& given : books) {
        TempDir folder;
        const std::string path = utf8Book(given, folder);
        TextTally single, spread;
        bool opened = true;
        for (const bool twoPages : {false, true}) {
            QTemporaryDir cache;
            OpenedBook book(path, cache.path(), twoPages ? PageIndexService::DoublePage : PageIndexService::SinglePage,
                            TextSize, QStringLiteral("4"));
            book.openToFirstPaint(0, true);
            book.waitForParse();
            if (book.result != ParseResult::Success) {
                opened = false;
                break;
            }
            (twoPages ? spread : single) = readBook(book, twoPages, !twoPages);
        }
        if (!opened) {
            allPass = false;
            continue;
        }
        auto figure = [&](const char* label, int value, const std::string& first) {
            std::printf("  %-62s %5d (bar 0) %s\n", label, value, BenchVerdicts::word(value == 0));
            if (value > 0) std::printf("    first on %s\n", first.c_str());
            allPass = allPass && value == 0;
        };
        std::printf("%s: %d pages\n", given.c_str(), single.pages);
        figure("lines ending inside a word without a hyphen, single:", single.splitWords, single.firstSplit);
        figure("lines ending inside a word without a hyphen, spreads:", spread.splitWords, spread.firstSplit);
        figure("hyphens at a point the word's own dictionary forbids, single:", single.badHyphens, single.firstHyphen);
        figure("hyphens at a point the word's own dictionary forbids, spreads:", spread.badHyphens, spread.firstHyphen);
        figure("lines starting with a head-list mark, single:", single.headStarts, single.firstHead);
        figure("lines starting with a head-list mark, spreads:", spread.headStarts, spread.firstHead);
        figure("pages whose last line ends early, single:", single.endsEarly, single.firstEarly);
        figure("pages whose last line ends early, spreads:", spread.endsEarly, spread.firstEarly);
        figure("lines whose words touch, 1000 x 800 single:", single.touching, single.firstTouching);
        figure("lines whose words touch, 2000 x 800 spreads:", spread.touching, spread.firstTouching);
        // Each for single pages and for spreads.
        const auto both = [&](const std::string& what, int TextTally::*count, std::string TextTally::*first) {
            figure((what + ", single:").c_str(), single.*count, single.*first);
            figure((what + ", spreads:").c_str(), spread.*count, spread.*first);
        };
        both("quotes or apostrophes set wide next to a letter", &TextTally::wideQuotes, &TextTally::firstWideQuote);
        both("words split at an apostrophe", &TextTally::apostropheSplits, &TextTally::firstSplit);
        both("hyphens inside code, paths, addresses and options", &TextTally::nameHyphens,
             &TextTally::firstNameHyphen);
        both("lines ending in an opening mark", &TextTally::openAtEnd, &TextTally::firstOpenAtEnd);
        both("lines going on with a full-width closing mark", &TextTally::closeAtStart, &TextTally::firstCloseAtStart);
        both("lines past the text column", &TextTally::pastColumn, &TextTally::firstPastColumn);
        if (single.pastColumn + spread.pastColumn > 0) {
            const TextTally& further = single.furthestPast >= spread.furthestPast ? single : spread;
            std::printf("    furthest %d px past it, on %s\n", further.furthestPast, further.furthestPastLine.c_str());
        }
        for (const auto& [theme, lowest] : single.least) {
            std::printf("  least text contrast, theme %s: %50.2f:1 (bar 3:1) %s\n", qPrintable(theme), lowest,
                        BenchVerdicts::word(lowest >= ReadableColours::TextContrast));
            if (lowest < ReadableColours::TextContrast) std::printf("    %s\n", single.leastWhere[theme].c_str());
            allPass = allPass && lowest >= ReadableColours::TextContrast;
        }
    }
    return allPass ? 0 : 1;
}

// The first words of the shown page, to tell where an entry or a link leads.
std::string pageStartText(OpenedBook& opened, const PageIndexHandle& page)
{
    opened.showPage(page);
    QMutexLocker locker(opened.reader->getMutex());
    std::string text;
    for (TextLine* line : opened.facade->getPage()->leftPage->lines) {
        for (ElementArea* a : line->areas) {
            if (a->element != nullptr && a->element->elementType() == TextElement::Word) {
                text += static_cast<TextWordElement*>(a->element)->text;
            }
        }
        if (text.size() >= 60) break;
        text += ' ';
    }
    return text.substr(0, 60);
}

// Each catalog entry and each link inside the book with the page it leads to
// and that page's first words, as the catalog list and a link click find it.
int catalogAndLinks(int argc, char** argv, const std::string& given)
{
    TempDir folder;
    const std::string path = utf8Book(given, folder);
    if (path.empty()) return 1;
    Application application(argc, argv);
    QTemporaryDir cache;
    OpenedBook opened(path, cache.path(), PageIndexService::SinglePage, TextSize, QStringLiteral("4"));
    opened.openToFirstPaint(0, true);
    opened.waitForParse();
    if (opened.result != ParseResult::Success) return 1;
    ParseFinishData* data = opened.facade->getParseFinishData();
    std::printf("%s: %d pages\n", given.c_str(), data->getTotalPageCount());
    int lost = 0;
    const auto leadsTo = [&](std::unique_ptr<PageIndexHandle> page) {
        if (!page) {
            ++lost;
            return std::string("-> nowhere");
        }
        return "-> page " + std::to_string(data->getPageIndex(page.get())) + " \"" + pageStartText(opened, *page) +
               "\"";
    };
    std::vector<std::pair<const Catalog*, int>> pending;
    if (const Catalog* root = data->getCatalog()) {
        for (auto child = root->children.rbegin(); child != root->children.rend(); ++child) {
            pending.emplace_back(child->get(), 0);
        }
    }
    while (!pending.empty()) {
        const auto [entry, depth] = pending.back();
        pending.pop_back();
        std::printf("  %*s%s [%s] %s\n", depth * 2, "", entry->title.c_str(), entry->link.c_str(),
                    leadsTo(data->getPageIndexByHtmlFileName(entry->link)).c_str());
        for (auto child = entry->children.rbegin(); child != entry->children.rend(); ++child) {
            pending.emplace_back(child->get(), depth + 1);
        }
    }
    for (int block = 0; block < data->getBlockCount(); ++block) {
        for (int link = 0;; ++link) {
            const std::string target = data->getHttpAddressByHyperlinkId(block, link);
            if (target.empty()) break;
            // Links leading out of the book have no page.
            if (target.find("://") != std::string::npos || target.rfind("mailto:", 0) == 0) continue;
            std::printf("  link %d.%d [%s] %s\n", block, link, target.c_str(),
                        leadsTo(data->getPageIndexByHyperlinkId(block, link)).c_str());
        }
    }
    std::printf("  entries and links inside the book leading nowhere: %d\n", lost);
    return 0;
}

// Text-size changes on every step-th page of the largest content file, back
// and forth, each with its steps: where in a file the cost of a change lies.
int sweep(int argc, char** argv, const std::string& given, int step)
{
    TempDir folder;
    const std::string path = utf8Book(given, folder);
    if (path.empty()) return 1;
    printMachineSpeed();
    Application application(argc, argv);
    QTemporaryDir cache;
    const QString theme = QStringLiteral("4");
    std::vector<qint64> places;
    int largest = 0;
    {
        // The first open writes the block data and the layout the changes start from.
        OpenedBook opened(path, cache.path(), PageIndexService::SinglePage, TextSize, theme);
        opened.openToFirstPaint(0, true);
        opened.waitForParse();
        if (opened.result != ParseResult::Success) return 1;
        int pages = 0;
        std::tie(largest, pages) = largestBlock(opened.facade->getParseFinishData());
        for (int page = 0; page < pages; page += step) {
            places.push_back(pageStart(opened.facade->getParseFinishData(), largest, page));
        }
    }
    OpenedBook opened(path, cache.path(), PageIndexService::SinglePage, TextSize, theme);
    opened.openToFirstPaint(0, true);
    opened.waitForParse();
    opened.workPool.waitForDone();
    std::printf("%s: text-size changes in block %d, every %d pages (at text size %d)\n", given.c_str(), largest, step,
                TextSize);
    std::printf("  %8s %10s %10s %10s %10s %10s\n", "page", "to page", "finishPart", "pool wait", "prepare", "paint");
    int size = TextSize;
    for (std::size_t place = 0; place < places.size(); ++place) {
        const std::unique_ptr<PageIndexHandle> at =
            opened.facade->getParseFinishData()->getPageIndexByPosition(places[place]);
        opened.showPage(isNone(*at) ? PageIndexHandle(0, 0) : *at);
        opened.paint();
        size = size == TextSize ? ChangedTextSize : TextSize;
        const double ms = opened.changeTextSize(size);
        const OpenSteps& steps = opened.steps;
        std::printf("  %8zu %10.1f %10.1f %10.1f %10.1f %10.1f\n", place * static_cast<std::size_t>(step), ms,
                    steps.toFinishPart, steps.queued, steps.prepare, steps.paint);
        opened.waitForParse();
        opened.workPool.waitForDone();
    }
    return 0;
}

int usage(const char* name)
{
    std::fprintf(stderr,
                 "usage: %s [--repeat N] BOOK...\n"
                 "       %s --text BOOK...\n"
                 "       %s --pages 1,5,9 [--theme 1..5] [--double] [--size N] [--out DIR] BOOK\n"
                 "       %s --sweep STEP BOOK\n"
                 "       %s --catalog BOOK\n",
                 name, name, name, name, name);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> books;
    std::vector<int> pages;
    int repeat = 1;
    int theme = 4;
    int size = TextSize;
    bool spread = false;
    bool text = false;
    int sweepStep = 0;
    bool catalog = false;
    QString out = QStringLiteral("pages");
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--repeat" && hasValue) {
            repeat = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--pages" && hasValue) {
            for (const QString& n : QString(argv[++i]).split(',', Qt::SkipEmptyParts)) pages.push_back(n.toInt());
        } else if (arg == "--theme" && hasValue) {
            theme = std::atoi(argv[++i]);
        } else if (arg == "--size" && hasValue) {
            size = std::atoi(argv[++i]);
        } else if (arg == "--out" && hasValue) {
            out = QString::fromLocal8Bit(argv[++i]);
        } else if (arg == "--double") {
            spread = true;
        } else if (arg == "--text") {
            text = true;
        } else if (arg == "--catalog") {
            catalog = true;
        } else if (arg == "--sweep" && hasValue) {
            sweepStep = std::max(1, std::atoi(argv[++i]));
        } else if (arg.rfind("--", 0) == 0) {
            return usage(argv[0]);
        } else {
            books.push_back(arg);
        }
    }
    if (books.empty() || theme < 1 || theme > 5 || size <= 0) return usage(argv[0]);
    if (!pages.empty()) {
        if (books.size() != 1) return usage(argv[0]);
        return pictures(argc, argv, books.front(), pages, theme, spread, size, out);
    }
    if (sweepStep > 0) {
        if (books.size() != 1) return usage(argv[0]);
        return sweep(argc, argv, books.front(), sweepStep);
    }
    if (catalog) {
        if (books.size() != 1) return usage(argv[0]);
        return catalogAndLinks(argc, argv, books.front());
    }
    if (text) {
        return textFigures(argc, argv, books);
    }
    return benchmark(argc, argv, books, repeat);
}
