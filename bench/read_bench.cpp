// Opens books through ReaderService as the reading window does (the real
// core parse, the real font and measuring, offscreen painting) and prints:
// the time from the open to the first painted page (first and second open,
// started at block 0 and in the middle block); the page turn time (prepare and
// paint into a 1000 x 800 image, and a 2000 x 800 double spread) as median and
// 99th percentile over every page forward; the time from a text-size change to
// the first painted page and to the whole book paginated again; the peak
// resident memory after every page was shown; the pages whose layout runs
// below the text block or leaves out characters; and, when mutool is
// installed, the time of `mutool draw -q -F stext -o /dev/null` on the book.
//
//   read_bench BOOK.epub|BOOK.txt ...        figures (a "-gbk.txt" book is re-encoded first)
//   read_bench --pages 1,5,9 [--theme 1..5] [--mode single|double] [--size PX] [--out DIR] BOOK
//                                            writes those pages as PNG files
//
// Each book's figures come from a child process of its own, so its peak
// memory is that book's alone.

#include "app/foundation/config/AppPaths.h"
#include "app/foundation/paint/PaintService.h"
#include "app/foundation/theme/PageStyle.h"
#include "app/foundation/theme/ThemeService.h"
#include "bench/BenchSupport.h"
#include "core/foundation/model/Book.h"
#include "core/foundation/model/Position.h"
#include "reader/engine/config/ConfigCoreService.h"
#include "reader/engine/facade/SDKParaInfo.h"
#include "reader/engine/layout/ElementArea.h"
#include "reader/engine/layout/Page.h"
#include "reader/engine/layout/TextPage.h"
#include "reader/engine/local/ReaderInitService.h"
#include "reader/engine/open/ReaderService.h"
#include "reader/engine/parse/ParseFinishData.h"
#include "tests/reader/engine/support/CorpusBook.h"
#include "tests/reader/engine/support/PageElements.h"
#include "tests/reader/engine/support/ReadingWindow.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QThread>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Figures {
    int result = -1;
    int pages = 0;
    int blocks = 0;
    double firstPaint[4] = {-1, -1, -1, -1};  // first/second open at block 0, first/second in the middle
    double parseAll[4] = {-1, -1, -1, -1};
    double singleMedian = -1, singleP99 = -1;
    double doubleMedian = -1, doubleP99 = -1;
    double relayoutPaint = -1, relayoutAll = -1;
    long peakKiB = 0;
    int belowBottom = 0;
    int missingCharacters = 0;
};

long peakResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return 0;
}

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    const std::size_t at = std::min(values.size() - 1, static_cast<std::size_t>(fraction * values.size()));
    return values[at];
}

// The application as far as reading needs it: hooks, themes, and the
// database in a temporary home.
class Application {
public:
    Application()
    {
        AppPaths::setDatabaseFilePath(home.path() + "/data");
        ReaderInitService::initReaderObject();
        ReaderInitService::initTheme();
    }

private:
    QTemporaryDir home;
};

// One reading window on one book in a given mode and text size.
class Session {
public:
    Session(const std::string& path, const QString& cache, PageIndexService::PageNum mode, int textSize,
            const QString& theme = QStringLiteral("4"))
        : mode(mode), settings(QStringLiteral("-1"), QStringLiteral("1"), nullptr)
    {
        // The reading area is one page's: a spread is two of them side by side.
        settings.setReaderAreaSize(QSize(1000, 800));
        settings.setPageNum(mode);
        settings.setTextSize(textSize);
        settings.setStyleName(theme);
        fs::create_directories(cache.toStdString() + "/" + fs::path(path).stem().string());
        auto* book = new Book();
        book->bookId = "1";
        book->path = path;
        QString cacheFolder = cache;
        QString templatePath = QStringLiteral(LUMENARY_TEMPLATE);
        service = std::make_unique<ReaderService>(&window, book, &cacheFolder, &templatePath,
                                                  new SDKParaInfo("-1", "app", "key"), &settings, &window.workPool,
                                                  false);
        facade()->getPageIndexService()->setPageNum(mode);
        service->setClose(false);
        service->initRowHeadTailChar();
        window.service = service.get();
        window.pageStyle = ThemeService::getPageStyleMap()->value(theme);
    }

    AbstractReadService* facade() { return service->getAbstractReadService(); }
    QSize windowSize() const { return mode == PageIndexService::DoublePage ? QSize(2000, 800) : QSize(1000, 800); }

    // Parses from the position; returns the time to the first painted page
    // and, through all, the time until the whole parse has ended.
    double open(long long position, bool firstOpen, double* all, int* result)
    {
        const Clock::time_point start = Clock::now();
        const int before = window.preparedPageCount();
        window.startParse(position, firstOpen);
        double painted = -1;
        // A parse that fails prepares no page: wait for either.
        while (window.preparedPageCount() == before && !service->isParseReturned()) {
            QThread::usleep(100);
        }
        // The page job may still be queued when a quick parse has returned.
        if (window.preparedPageCount() == before) {
            window.workPool.waitForDone();
        }
        if (window.preparedPageCount() > before) {
            paint();
            painted = msSince(start);
        }
        *result = window.finishOpening();
        *all = msSince(start);
        return painted;
    }

    QImage paint()
    {
        QImage image(windowSize(), QImage::Format_ARGB32);
        image.fill(QColor(window.pageStyle ? window.pageStyle->backgroundColor : QStringLiteral("#ffffff")));
        QPainter qp(&image);
        PaintService painter(&qp);
        QMutexLocker locker(service->getMutex());
        facade()->paint(&painter, mode);
        return image;
    }

    PageIndexHandle shown()
    {
        QMutexLocker locker(service->getMutex());
        return *facade()->getPageIndexService()->getPageIndexLeft();
    }

    PageIndexService::PageNum mode;
    ConfigCoreService settings;
    ReadingWindow window;
    std::unique_ptr<ReaderService> service;
};

// Characters (white space aside) and pictures of the page (from its start to the
// next page's) that the layout placed nowhere, and areas that reach below the text block.
void checkLayout(Session& session, PageIndexHandle page, Figures& figures)
{
    AbstractReadService* facade = session.facade();
    const ReadAreaConfig area = session.settings.getCurrentReadAreaConfig();
    QMutexLocker locker(session.service->getMutex());
    Page* shown = facade->getPage();
    bool below = false;
    for (const auto& placed : shown->areaMap) {
        below = below || placed.second->yEnd > area.hostField10 + area.readHeight;
    }
    figures.belowBottom += below;

    bool missing = false;
    forEachShownElement(facade, page, [&](int paragraph, int element, TextElement*) {
        missing = shown->areaMap.count(Position::makeStaticNumber(page.blockIndex, paragraph, element)) == 0;
        return !missing;
    });
    figures.missingCharacters += missing;
}

// Turns forward from the first page to the last, timing each turn (prepare
// and paint); returns the times.
std::vector<double> turnThrough(Session& session, Figures* layout)
{
    std::vector<double> times;
    std::set<std::pair<int, int>> seen;
    PageIndexHandle page = session.shown();
    while (seen.insert({page.blockIndex, page.pageIndex}).second) {
        if (layout) checkLayout(session, page, *layout);
        const Clock::time_point start = Clock::now();
        session.facade()->nextPage();
        session.paint();
        const PageIndexHandle next = session.shown();
        if (next.blockIndex == page.blockIndex && next.pageIndex == page.pageIndex) break;
        times.push_back(msSince(start));
        page = next;
    }
    return times;
}

Figures measureBook(const std::string& given)
{
    int argc = 1;
    char name[] = "read_bench";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    Application reading;
    TempDir folder;
    const std::string path = utf8Book(given, folder);
    Figures figures;
    const QString cache = QString::fromStdString(folder.file("cache"));
    const QString fresh = QString::fromStdString(folder.file("fresh"));
    int result = 0;
    {
        Session session(path, cache, PageIndexService::SinglePage, 18);
        figures.firstPaint[0] = session.open(0, true, &figures.parseAll[0], &figures.result);
        if (figures.result != 0) return figures;
        figures.pages = session.facade()->getParseFinishData()->getTotalPageCount();
        figures.blocks = session.facade()->getParseFinishData()->getBlockCount();
    }
    const long long middle = Position::makeStaticNumber(figures.blocks / 2, 0, 0);
    {
        Session session(path, cache, PageIndexService::SinglePage, 18);
        figures.firstPaint[1] = session.open(0, true, &figures.parseAll[1], &result);
    }
    {
        Session session(path, fresh, PageIndexService::SinglePage, 18);
        figures.firstPaint[2] = session.open(middle, true, &figures.parseAll[2], &result);
    }
    {
        Session session(path, fresh, PageIndexService::SinglePage, 18);
        figures.firstPaint[3] = session.open(middle, true, &figures.parseAll[3], &result);
    }
    {
        Session session(path, cache, PageIndexService::SinglePage, 18);
        double all = 0;
        session.open(0, true, &all, &result);
        const std::vector<double> turns = turnThrough(session, &figures);
        figures.singleMedian = percentile(turns, 0.5);
        figures.singleP99 = percentile(turns, 0.99);
        figures.peakKiB = peakResidentKiB();
        // The read-position saves of the turns end before the reader changes
        // a setting, as they do at a reader's pace.
        session.window.workPool.waitForDone();

        // A text-size change: the window cancels, remembers the shown page
        // and parses again on the same reading service.
        session.service->cancelOpenBook();
        long long position = 0;
        {
            QMutexLocker locker(session.service->getMutex());
            if (Position* start = session.facade()->getPage()->getStartPosition()) position = start->getCurrentNumber();
        }
        session.settings.setTextSize(24);
        figures.relayoutPaint = session.open(position, false, &figures.relayoutAll, &result);
    }
    {
        Session session(path, cache, PageIndexService::DoublePage, 18);
        double all = 0;
        session.open(0, true, &all, &result);
        const std::vector<double> turns = turnThrough(session, nullptr);
        figures.doubleMedian = percentile(turns, 0.5);
        figures.doubleP99 = percentile(turns, 0.99);
    }
    return figures;
}

double mutoolMs(const std::string& path)
{
    if (QStandardPaths::findExecutable(QStringLiteral("mutool")).isEmpty()) return -1;
    const Clock::time_point start = Clock::now();
    const int code = QProcess::execute(QStringLiteral("mutool"), {QStringLiteral("draw"), QStringLiteral("-q"),
                                                                   QStringLiteral("-F"), QStringLiteral("stext"),
                                                                   QStringLiteral("-o"), QStringLiteral("/dev/null"),
                                                                   QString::fromStdString(path)});
    return code == 0 ? msSince(start) : -1;
}

void printFigures(const std::string& path, const Figures& f, double mutool)
{
    std::printf("%s: result %d, %d blocks, %d pages (single page, 1000 x 800, text 18)\n", path.c_str(), f.result,
                f.blocks, f.pages);
    if (f.result != 0) return;
    const char* labels[] = {"first open, block 0", "second open, block 0", "first open, middle block",
                            "second open, middle block"};
    for (int i = 0; i < 4; ++i) {
        std::printf("  %-26s first painted page %8.1f ms   whole parse %8.1f ms\n", labels[i], f.firstPaint[i],
                    f.parseAll[i]);
    }
    std::printf("  page turn 1000 x 800       median %6.2f ms   p99 %6.2f ms\n", f.singleMedian, f.singleP99);
    std::printf("  page turn 2000 x 800       median %6.2f ms   p99 %6.2f ms\n", f.doubleMedian, f.doubleP99);
    std::printf("  text size 18 -> 24         first painted page %8.1f ms   whole book %8.1f ms\n", f.relayoutPaint,
                f.relayoutAll);
    std::printf("  peak memory after every page %.1f MiB\n", f.peakKiB / 1024.0);
    std::printf("  pages below the text block %d, pages leaving out characters %d\n", f.belowBottom,
                f.missingCharacters);
    if (mutool >= 0) {
        std::printf("  mutool draw -F stext       %8.1f ms   (the first open is %.1f x faster)\n", mutool,
                    mutool / f.parseAll[0]);
    } else {
        std::printf("  mutool draw -F stext       not installed or failed on this book\n");
    }
}

// Writes the chosen pages (numbered from 1 in reading order) as PNG files.
int writePictures(int argc, char** argv, const std::vector<int>& pages, int theme, PageIndexService::PageNum mode,
                  int textSize, const std::string& out, const std::string& given)
{
    QGuiApplication app(argc, argv);
    Application reading;
    TempDir folder;
    const std::string path = utf8Book(given, folder);
    fs::create_directories(out);
    Session session(path, QString::fromStdString(folder.file("cache")), mode, textSize, QString::number(theme));
    double all = 0;
    int result = 0;
    session.open(0, true, &all, &result);
    if (result != 0) {
        std::fprintf(stderr, "%s: parse result %d\n", given.c_str(), result);
        return 1;
    }
    const std::set<int> wanted(pages.begin(), pages.end());
    std::set<std::pair<int, int>> seen;
    int number = 1;
    for (PageIndexHandle page = session.shown(); seen.insert({page.blockIndex, page.pageIndex}).second;
         page = session.shown(), number += mode == PageIndexService::DoublePage ? 2 : 1) {
        if (wanted.count(number) || (mode == PageIndexService::DoublePage && wanted.count(number + 1))) {
            const std::string file = out + "/" + fs::path(path).stem().string() + "-p" + std::to_string(number) +
                                     "-theme" + std::to_string(theme) +
                                     (mode == PageIndexService::DoublePage ? "-double" : "-single") + ".png";
            session.paint().save(QString::fromStdString(file));
            std::printf("%s\n", file.c_str());
        }
        if (number >= *wanted.rbegin()) break;
        session.facade()->nextPage();
    }
    return 0;
}

// The engine's trace lines would drown the figures.
void dropTrace(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg) std::fprintf(stderr, "%s\n", qPrintable(message));
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    qInstallMessageHandler(dropTrace);
    std::vector<int> pages;
    int theme = 4;
    int textSize = 18;
    PageIndexService::PageNum mode = PageIndexService::SinglePage;
    std::string out = ".";
    std::vector<std::string> books;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--pages" && hasValue) {
            for (const QString& n : QString(argv[++i]).split(',', Qt::SkipEmptyParts)) pages.push_back(n.toInt());
        } else if (arg == "--theme" && hasValue) {
            theme = std::clamp(std::atoi(argv[++i]), 1, 5);
        } else if (arg == "--mode" && hasValue) {
            mode = std::string(argv[++i]) == "double" ? PageIndexService::DoublePage : PageIndexService::SinglePage;
        } else if (arg == "--size" && hasValue) {
            textSize = std::max(8, std::atoi(argv[++i]));
        } else if (arg == "--out" && hasValue) {
            out = argv[++i];
        } else {
            books.push_back(arg);
        }
    }
    if (books.empty()) {
        std::fprintf(stderr,
                     "usage: %s BOOK...\n"
                     "       %s --pages 1,5,9 [--theme 1..5] [--mode single|double] [--size PX] [--out DIR] BOOK\n",
                     argv[0], argv[0]);
        return 2;
    }
    if (!pages.empty()) {
        pages.erase(std::remove_if(pages.begin(), pages.end(), [](int n) { return n < 1; }), pages.end());
        std::sort(pages.begin(), pages.end());
        return pages.empty() ? 2 : writePictures(argc, argv, pages, theme, mode, textSize, out, books.front());
    }
    for (const std::string& book : books) {
        Figures figures;
        long peakKiB = 0;
        if (!runInChild([&] { return measureBook(book); }, figures, peakKiB)) {
            std::fprintf(stderr, "%s: the measuring did not finish\n", book.c_str());
            continue;
        }
        TempDir folder;
        printFigures(book, figures, mutoolMs(utf8Book(book, folder)));
        std::fflush(stdout);
    }
    return 0;
}
