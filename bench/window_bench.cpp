// Opens books in the real reading window, as the shelf builds it (on a
// recording hub), and prints against the bars:
//   - open to the first painted frame, first open (empty parse cache) and second;
//   - a right-edge tap turn to the painted frame, median, 99th percentile and slowest,
//     single pages and spreads, with the UI thread's processor time beside
//     them, and the time to the complete page (painted again once the
//     pictures the turn went without are made), over at least 100 turns;
//   - a theme switch (settings change, theme pass, painted frame);
//   - a text-size change to the first painted page of the new layout;
//   - a close while the parse runs;
//   - the resident memory a window with the book open adds, after its turns.
// Offscreen runs are followed by the opens in a real X window: the program
// runs itself again under xvfb-run (when installed) with the xcb platform.
// With --marks N, instead: a signed-in reader opens a book whose N marks wait
// on the note server (the stand-in, in-process on 127.0.0.1); the time from
// the open until all are merged and the page is painted, and the UI thread's
// longest busy stretch meanwhile (the worst lateness of a 10 ms timer).
//
//   window_bench [--shots DIR] BOOK.epub|BOOK.txt ...   (a "-gbk.txt" book is re-encoded to UTF-8 first)
//   window_bench --opens-only BOOK...   only the opens to the first painted frame
//   window_bench --marks N
//
//   window_bench --search TEXT [--grow MB] BOOK   the in-book search: first hit row shown, the whole
//   search to "搜索完成" with every row, a stop to both threads ended, page turns during a search
//   (p99), memory growth over a search, and the note list of 1,000 marks built and painted. --grow
//   repeats a TXT book's text until it holds MB megabytes.
//
// With --shots the dialog is saved as DIR/<book>-<single|double>-theme<N>.png.
// Runs offscreen unless QT_QPA_PLATFORM says otherwise (README: under xvfb-run).
#include "app/foundation/config/AppPaths.h"
#include "app/foundation/config/ConfigBaseService.h"
#include "app/foundation/http/ReaderNetworkSettings.h"
#include "app/foundation/log/QTLogService.h"
#include "app/foundation/widget/Button.h"
#include "app/foundation/widget/LabelWidget.h"
#include "app/foundation/window/Dialog.h"
#include "bench/BenchMachine.h"
#include "bench/BenchSupport.h"
#include "core/foundation/model/Book.h"
#include "core/foundation/model/Position.h"
#include "reader/engine/api/AbstractReadService.h"
#include "reader/engine/api/SDKParaInfo.h"
#include "reader/engine/api/Stress.h"
#include "reader/engine/api/StressService.h"
#include "reader/engine/config/ConfigCoreService.h"
#include "reader/engine/facade/AbstractReadPaintService.h"
#include "reader/engine/layout/Page.h"
#include "reader/engine/local/ReaderInitService.h"
#include "reader/engine/open/ReaderService.h"
#include "reader/engine/paint/PagePaintService.h"
#include "reader/engine/stress/TextStress.h"
#include "reader/window/dialog/ReaderDialogBuilder.h"
#include "reader/window/dialog/ReaderWidget.h"
#include "reader/window/lists/BookNoteUIService.h"
#include "reader/window/lists/CatalogUIService.h"
#include "reader/window/lists/CatalogWidget.h"
#include "reader/window/marks/StressJsonHeler.h"
#include "reader/window/marks/StressUIService.h"
#include "reader/window/search/SeachPanelService.h"
#include "standin/StandInServer.h"
#include "tests/reader/engine/support/CorpusBook.h"
#include "tests/support/TempDir.h"
#include "tests/support/qt/FakeHub.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QPointer>
#include <QTemporaryDir>
#include <QProcess>
#include <QStandardPaths>
#include <QThreadPool>
#include <QWindow>

#include <ctime>
#include <QTimer>

#include <httplib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

using Clock = QElapsedTimer;

// The font the shelf hands the reading window (the application's).
const QString ReadingFont = QStringLiteral("WenQuanYi Micro Hei");

double ms(const Clock& clock) { return clock.nsecsElapsed() / 1e6; }

// Runs the event loop until the condition holds; false after two minutes.
// The loop sleeps until an event comes, as the application's does: woken by
// the events the condition follows, and at least every millisecond for what
// another thread sets without one. Spinning would charge the UI thread's
// processor time with the wait.
bool waitFor(const std::function<bool()>& condition)
{
    Clock clock;
    clock.start();
    QTimer tick;
    tick.start(1);
    while (!condition()) {
        if (clock.elapsed() > 120000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Where the reading settings save in the background, as the shelf's
// settings save on the application's pool: a window's set-up here, a theme
// switch and a text-size change write their rows there, not on the UI thread.
QThreadPool* settingsPool()
{
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool();
        made->setMaxThreadCount(5);
        return made;
    }();
    return pool;
}

// One reading dialog of the book, built as the shelf builds it.
struct Window {
    // Set up (the book's settings written) but not opened: open() opens it.
    struct Deferred {};
    Window(Deferred, const std::string& path, const QString& cacheFolder, const QString& templatePath, int bookId,
           PageIndexService::PageNum mode, const QString& userId = QStringLiteral("7"), const QString& token = {})
        : cacheFolder(cacheFolder), userId(userId), token(token)
    {
        hub.login = true;
        hub.xhtmlTemplateFile = templatePath;
        book = new Book();
        book->bookId = std::to_string(bookId);
        book->path = path;
        book->title = QFileInfo(QString::fromStdString(path)).completeBaseName().toStdString();
        config = std::make_unique<ConfigCoreService>(userId, QString::number(bookId), settingsPool());
        config->setPageNum(mode);
        config->setReaderWindowSize(mode == PageIndexService::DoublePage ? QSize(1600, 900) : QSize(1000, 900));
    }
    Window(const std::string& path, const QString& cacheFolder, const QString& templatePath, int bookId,
           PageIndexService::PageNum mode, const QString& userId = QStringLiteral("7"), const QString& token = {})
        : Window(Deferred{}, path, cacheFolder, templatePath, bookId, mode, userId, token)
    {
        open();
    }
    void open()
    {
        reader = ReaderDialogBuilder::open(book, std::move(config), &hub, &hub.user,
                                           new SDKParaInfo(userId, ReaderNetworkSettings::noteAppId(),
                                                           ReaderNetworkSettings::noteAppKey(), token),
                                           cacheFolder, ReadingFont);
        dialog = reader->window();
        QObject::connect(reader, &ReaderWidget::pageReady, [this] { ++pagesReady; });
    }
    ~Window()
    {
        if (dialog) dialog->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete dialog.data();
    }
    // Paints the reading area now.
    void paint() { reader->QWidget::repaint(); }
    PagePaintService* pagePainter()
    {
        return static_cast<AbstractReadPaintService*>(reader->getAbstractReadService())->getPagePaintService();
    }
    long long shownStart()
    {
        QMutexLocker locker(reader->getReaderService()->getMutex());
        Position* start = reader->getAbstractReadService()->getPage()->getStartPosition();
        return start ? start->getCurrentNumber() : -1;
    }

    FakeHub hub;
    Book* book = nullptr;
    std::unique_ptr<ConfigCoreService> config;
    QString cacheFolder;
    QString userId;
    QString token;
    ReaderWidget* reader = nullptr;
    QPointer<QWidget> dialog;
    int pagesReady = 0;
};

void report(const char* what, double value, double bar)
{
    std::printf("  %-44s %8.2f ms  (bar %5.0f ms) %s\n", what, value, bar, value <= bar ? "ok" : "OVER");
}

// This thread's processor time in milliseconds: on a busy machine the wall
// time of the UI thread also holds its waits for a core.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

struct Open {
    double wall = -1;
    double uiCpu = 0;
    // From the first painted frame to the filled catalog list; -1 for a book
    // whose parse ended without one.
    double catalog = -1;
};

// Calls back once the reading area has painted the book's page by the window's
// own paint (at its expose when the page was ready before it, else the paint
// the page's arrival asks for) and handed that frame to the window system. In
// X a paint of the bench's own after that frame would wait for the X server
// to take the frame, and paint the page a second time.
class PageFrame : public QObject {
public:
    PageFrame(ReaderWidget* reader, std::function<void()> framed) : reader(reader), framed(std::move(framed))
    {
        reader->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != reader || event->type() != QEvent::Paint || !reader->contentReady()) return false;
        reader->removeEventFilter(this);
        // Queued behind the paint under way: the window flushes the frame
        // before the event loop takes the next event.
        QMetaObject::invokeMethod(this, framed, Qt::QueuedConnection);
        return false;
    }

private:
    ReaderWidget* reader;
    std::function<void()> framed;
};

Open openToFirstFrame(const std::string& path, const QString& cache, const QString& templ, int id)
{
    Window window(Window::Deferred{}, path, cache, templ, id, PageIndexService::SinglePage);
    // The set-up's settings rows land before the clock starts: the shelf
    // writes none when it opens a book, and the open's first look at the
    // reading tables would wait for their commits.
    settingsPool()->waitForDone();
    Clock clock;
    clock.start();
    const double cpu = threadCpuMs();
    window.open();
    Open open;
    PageFrame frame(window.reader, [&] { open = {ms(clock), threadCpuMs() - cpu}; });
    if (!waitFor([&] { return open.wall >= 0; })) return {};
    Clock sincePage;
    sincePage.start();
    const auto filled = [&] { return window.reader->catalogPanel()->tree()->topLevelItemCount() > 0; };
    waitFor([&] { return filled() || window.reader->getReaderService()->isParseReturned(); });
    // The list shows from the posted fill on: let that arrive.
    QCoreApplication::processEvents();
    if (filled()) open.catalog = ms(sincePage);
    return open;
}

// Taps a percentile needs for its top 1 % to be a turn of its own.
constexpr std::size_t LeastTurns = 100;
constexpr int MostTurns = 200;

// Turns by right-edge taps, each followed by its painted frame; at the book's
// end the taps go back from the left edge, so that a short book gives its
// turns too. A tap that does not turn is not counted; two in a row end them.
void turns(Window& window, const char* mode, bool& ok)
{
    std::vector<double> times;
    std::vector<double> cpu;
    std::vector<double> complete;
    PagePaintService* pages = window.pagePainter();
    bool forward = true;
    bool lastTurned = true;
    while (times.size() < static_cast<std::size_t>(MostTurns)) {
        const long long before = window.shownStart();
        const int withoutBefore = pages->getPicturesPaintedWithout();
        const QPoint edge(forward ? window.reader->width() - 2 : 2, window.reader->height() / 2);
        // A tap from the window system carries its window and screen points;
        // an event made without them asks the X server where the pointer is,
        // a round trip no real tap makes.
        const QPointF inWindow = window.reader->mapTo(window.reader->window(), edge);
        const QPointF onScreen = window.reader->mapToGlobal(edge);
        Clock clock;
        clock.start();
        const double cpuBegin = threadCpuMs();
        QMouseEvent press(QEvent::MouseButtonPress, edge, inWindow, onScreen, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(window.reader, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, edge, inWindow, onScreen, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(window.reader, &release);
        window.paint();
        const double turned = ms(clock);
        const double turnedCpu = threadCpuMs() - cpuBegin;
        if (window.shownStart() == before) {
            if (!lastTurned) break;
            lastTurned = false;
            forward = !forward;
            QCoreApplication::processEvents();
            continue;
        }
        lastTurned = true;
        times.push_back(turned);
        cpu.push_back(turnedCpu);
        if (pages->getPicturesPaintedWithout() > withoutBefore) {
            // The page is complete once painted again with the pictures it went
            // without: the decoder's repaint comes through the event loop.
            pages->waitForPicturesPaintedWithout();
            QCoreApplication::sendPostedEvents();
            window.paint();
            complete.push_back(ms(clock));
        } else {
            complete.push_back(turned);
        }
        // The event loop between two taps.
        QCoreApplication::processEvents();
    }
    char label[80];
    if (times.size() < LeastTurns) {
        std::printf("  turns, %s: only %zu turns (at least %zu for a 99th percentile)   OVER\n", mode, times.size(),
                    LeastTurns);
        ok = false;
        return;
    }
    std::snprintf(label, sizeof label, "turn to painted frame, %s, median", mode);
    report(label, percentile(times, 0.5), 4);
    ok &= percentile(times, 0.5) <= 4;
    std::snprintf(label, sizeof label, "turn to painted frame, %s, p99 (%zu turns)", mode, times.size());
    report(label, percentile(times, 0.99), 16);
    ok &= percentile(times, 0.99) <= 16;
    const double slowest = *std::max_element(times.begin(), times.end());
    std::snprintf(label, sizeof label, "turn to painted frame, %s, slowest", mode);
    report(label, slowest, 33);
    ok &= slowest <= 33;
    std::printf("    UI thread's processor time: median %.2f, p99 %.2f, slowest %.2f ms\n", percentile(cpu, 0.5),
                percentile(cpu, 0.99), *std::max_element(cpu.begin(), cpu.end()));
    std::snprintf(label, sizeof label, "turn to the complete page, %s, p99", mode);
    report(label, percentile(complete, 0.99), 16);
    ok &= percentile(complete, 0.99) <= 16;
    std::printf("    pictures the turns' paints went without: %d\n", pages->getPicturesPaintedWithout());
}

long long residentBytes();

bool benchBook(const std::string& path, const QString& home, const QString& templ, const QString& shots, int& id,
               bool opensOnly)
{
    const QString name = QFileInfo(QString::fromStdString(path)).completeBaseName();
    std::printf("%s%s\n", name.toUtf8().constData(),
                QGuiApplication::platformName() == QLatin1String("xcb") ? " (a real X window)" : "");
    bool ok = true;
    const QString cache = home + "/cache-" + QString::number(id);
    const long long before = residentBytes();
    const Open first = openToFirstFrame(path, cache, templ, id);
    const Open second = openToFirstFrame(path, cache, templ, id);
    report("open to first painted frame, first open", first.wall, 100);
    std::printf("    of which the UI thread's processor time %.2f ms\n", first.uiCpu);
    if (first.catalog >= 0) {
        report("  then to the filled catalog list", first.catalog, 100);
        ok &= first.catalog <= 100;
    } else {
        std::printf("  the book has no catalog entries\n");
    }
    report("open to first painted frame, second open", second.wall, 100);
    std::printf("    of which the UI thread's processor time %.2f ms\n", second.uiCpu);
    ok &= first.wall >= 0 && first.wall <= 100 && second.wall >= 0 && second.wall <= 100;
    if (opensOnly) {
        ++id;
        return ok;
    }
    long long windowBytes = 0;

    for (PageIndexService::PageNum mode : {PageIndexService::SinglePage, PageIndexService::DoublePage}) {
        const bool spread = mode == PageIndexService::DoublePage;
        Window window(path, cache, templ, id, mode);
        if (!waitFor([&] { return window.pagesReady > 0 && window.reader->getReaderService()->isParseReturned(); })) {
            std::printf("  the book did not open\n");
            return false;
        }
        // The earlier windows left a read history: turn from the beginning,
        // once a re-layout that followed the first page (the window's size
        // settling) has laid the book out: the first page waits for it.
        window.reader->toFirstPage();
        waitFor([&] { return !window.reader->jumpPending(); });
        turns(window, spread ? "double" : "single", ok);
        // What this process holds with the window open, beyond what it held
        // before its first window (freed memory the allocator keeps counts too).
        windowBytes = std::max(windowBytes, residentBytes() - before);

        double worstTheme = 0;
        double worstThemeCpu = 0;
        for (int theme = 1; theme <= 5; ++theme) {
            Clock clock;
            clock.start();
            const double cpuBegin = threadCpuMs();
            window.reader->getConfigCoreService()->setStyleName(QString::number(theme));
            window.reader->updateTheme();
            window.dialog->repaint();
            worstTheme = std::max(worstTheme, ms(clock));
            worstThemeCpu = std::max(worstThemeCpu, threadCpuMs() - cpuBegin);
            if (!shots.isEmpty()) {
                window.dialog->grab().save(QStringLiteral("%1/%2-%3-theme%4.png")
                                               .arg(shots, name, spread ? "double" : "single")
                                               .arg(theme));
            }
        }
        report(spread ? "theme switch, double (worst of 5)" : "theme switch, single (worst of 5)", worstTheme, 50);
        std::printf("    UI thread's processor time, worst %.2f ms\n", worstThemeCpu);
        ok &= worstTheme <= 50;

        if (!spread) {
            const int ready = window.pagesReady;
            ConfigCoreService* config = window.reader->getConfigCoreService();
            Clock clock;
            clock.start();
            config->setTextSize(config->getTextSize() + 2);
            window.reader->startChangeConfig();
            waitFor([&] { return window.pagesReady > ready; });
            window.paint();
            report("text-size change to first painted page", ms(clock), 100);
            ok &= ms(clock) <= 100;
            waitFor([&] { return window.reader->getReaderService()->isParseReturned(); });
        }
    }

    std::printf("  %-44s %8.1f MiB (bar   100 MiB) %s\n", "memory of a window with the book, after turns",
                windowBytes / 1048576.0, windowBytes <= 100LL << 20 ? "ok" : "OVER");
    ok &= windowBytes <= 100LL << 20;
    {
        // A fresh cache: the parse runs for a while after the first page.
        Window window(path, home + "/cache-close-" + QString::number(id), templ, id, PageIndexService::SinglePage);
        waitFor([&] { return window.pagesReady > 0; });
        const bool running = !window.reader->getReaderService()->isParseReturned();
        Clock clock;
        clock.start();
        window.dialog->close();
        report(running ? "close while the parse runs" : "close (the parse had ended)", ms(clock), 200);
        ok &= ms(clock) <= 200;
    }
    ++id;
    return ok;
}

// Puts the marks on the note server as another device would have pushed them:
// count marks over the first paragraphs of block 0, four to a paragraph.
bool seedMarks(standin::StandInServer& server, const standin::SeededUser& user, int bookId, int count)
{
    std::vector<std::unique_ptr<Stress>> marks;
    for (int i = 0; i < count; ++i) {
        auto mark = std::make_unique<Stress>();
        mark->textStart->setPosition(0, i / 4, (i % 4) * 12);
        mark->textEnd->setPosition(0, i / 4, (i % 4) * 12 + 5);
        mark->stressType = i % 3 == 0 ? 2 : 3;
        mark->background = std::to_string(i % 6);
        mark->content = "the mill";
        marks.push_back(std::move(mark));
    }
    const std::string base = server.noteBase();
    const std::string prefix = base.substr(base.find('/', std::string("http://").size()));
    httplib::Client client("127.0.0.1", server.port());
    const httplib::Params form{{"appID", ReaderNetworkSettings::noteAppId().toStdString()},
                               {"appKey", ReaderNetworkSettings::noteAppKey().toStdString()},
                               {"userId", std::to_string(user.uid)},
                               {"token", user.token},
                               {"bookId", std::to_string(bookId)},
                               {"marks", StressJsonHeler::makeStressBatchJson(marks).toStdString()}};
    const auto reply = client.Post((prefix + "/reader/bookmark/pushMark_new.shtml").c_str(), form);
    if (reply && reply->status == 200 && reply->body.find("\"code\":200") != std::string::npos) return true;
    std::printf("  %s\n", reply ? reply->body.substr(0, 200).c_str() : "no answer");
    return false;
}

bool benchMarks(int count, const QString& home, const QString& templ)
{
    standin::StandInServer::Options options;
    options.dataDir = (home + "/standin").toStdString();
    options.passwordIterations = 1000;
    standin::StandInServer server(options);
    server.start();
    const standin::SeededUser user = server.createUser("13800000000", "secret-1");
    const QString userId = QString::number(user.uid);
    ConfigBaseService settings(ConfigCoreService::dataBaseName());
    settings.reset(QStringLiteral("app"), QStringLiteral("appConfig"));
    settings.setStringValueByName(ReaderNetworkSettings::NoteBaseUrlKey, QString::fromStdString(server.noteBase()));
    ReaderNetworkSettings::reload();
    const int bookId = 900;
    if (!seedMarks(server, user, bookId, count)) {
        std::printf("the stand-in refused the marks\n");
        return false;
    }
    std::string text;
    for (int i = 0; i < count / 4 + 50; ++i) {
        text += "The river runs past the old mill and the willows lean over the water in the morning.\n\n";
    }
    QFile file(home + "/marks.txt");
    file.open(QIODevice::WriteOnly);
    file.write(QByteArray::fromStdString(text));
    file.close();

    std::printf("%d marks from the note server\n", count);
    qint64 worstLate = 0;
    Clock sinceTick;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        worstLate = std::max(worstLate, sinceTick.nsecsElapsed() - 10'000'000);
        sinceTick.restart();
    });
    Clock clock;
    clock.start();
    // The dialog is built and shown, and the book opened, on the UI thread;
    // the fetch starts as the book opens. The UI thread is watched from then on.
    Window window(file.fileName().toStdString(), home + "/cache-marks", templ, bookId, PageIndexService::SinglePage,
                  userId, QString::fromStdString(user.token));
    const double built = ms(clock);
    sinceTick.start();
    tick.start(10);
    auto merged = [&] {
        StressUIService* marks = window.reader->getStressUIService();
        return window.pagesReady > 0 && marks && marks->getStore()->textStressMemorySize() == count;
    };
    const bool done = waitFor(merged);
    window.paint();
    const double total = ms(clock);
    tick.stop();
    if (!done) {
        std::printf("  the marks did not all arrive\n");
        return false;
    }
    std::printf("  dialog built, book opened, fetch sent         %8.2f ms\n", built);
    report("open to all marks merged and painted", total, 1000);
    report("UI thread's longest busy stretch after the open", worstLate / 1e6, 50);
    return total <= 1000 && worstLate / 1e6 <= 50;
}

long long residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * 4096 : 0;
}

bool benchSearch(const std::string& path, const QString& text, const QString& home, const QString& templ)
{
    std::printf("%s: search for \"%s\"\n", QFileInfo(QString::fromStdString(path)).fileName().toUtf8().constData(),
                text.toUtf8().constData());
    bool ok = true;
    Window window(path, home + "/cache-search", templ, 1, PageIndexService::SinglePage);
    if (!waitFor([&] { return window.pagesReady > 0 && window.reader->getReaderService()->isParseReturned(); })) {
        std::printf("  the book did not open\n");
        return false;
    }
    SeachPanelService* search = window.reader->seachPanel();
    search->showSearchResult();

    const long long before = residentBytes();
    Clock clock;
    clock.start();
    search->runSeach(text);
    waitFor([&] { return search->rowCount() > 0 || !search->isSearching(); });
    const double first = ms(clock);
    waitFor([&] { return !search->isSearching(); });
    const double whole = ms(clock);
    const long long growth = residentBytes() - before;
    std::printf("  %d hits\n", search->hits().size());
    report("first hit row shown", first, 100);
    report("whole search to its end, every row shown", whole, 1000);
    ok &= first <= 100 && whole <= 1000 && search->rowCount() == search->hits().size();
    std::printf("  %-44s %8.1f MiB (bar    64 MiB) %s\n", "memory growth over the search", growth / 1048576.0,
                growth <= 64LL << 20 ? "ok" : "OVER");
    ok &= growth <= 64LL << 20;

    // Turns while a search runs, from the first page.
    window.reader->toFirstPage();
    waitFor([&] { return !window.reader->jumpPending(); });
    search->stopSeach();
    search->runSeach(text);
    std::vector<double> times;
    while (search->isSearching() && times.size() < 2000) {
        Clock turn;
        turn.start();
        window.reader->entryNextPage();
        window.paint();
        times.push_back(ms(turn));
        QCoreApplication::processEvents();
    }
    char label[80];
    std::snprintf(label, sizeof label, "turn during the search, p99 (%zu turns)", times.size());
    report(label, percentile(times, 0.99), 16);
    ok &= percentile(times, 0.99) <= 16;

    // A stop soon after the start: both threads have ended when it returns.
    double worstStop = 0;
    for (int i = 0; i < 5; ++i) {
        search->stopSeach();
        search->runSeach(text);
        waitFor([&] { return search->rowCount() > 0 || !search->isSearching(); });
        Clock stop;
        stop.start();
        search->stopSeach();
        worstStop = std::max(worstStop, ms(stop));
    }
    report("stop to both threads ended (worst of 5)", worstStop, 100);
    ok &= worstStop <= 100;

    // The note list of 1,000 marks built and painted in its open tab: the
    // rows a list draws on demand count when they are drawn.
    window.reader->toggle(QStringLiteral("note")).button->click();
    waitFor([&] { return window.reader->noteList()->isVisible() && !window.reader->isLeftPanelAnimating(); });
    std::vector<std::unique_ptr<Stress>> records;
    std::vector<std::unique_ptr<TextStress>> views;
    std::vector<TextStress*> marks;
    for (int i = 0; i < 1000; ++i) {
        auto stress = std::make_unique<Stress>();
        stress->setTextStart(100000LL * (i + 1));
        stress->setTextEnd(100000LL * (i + 1) + 5);
        stress->stressType = 3;
        stress->content = "a marked passage of the book, number " + std::to_string(i);
        stress->commentcontent = i % 2 ? "a note" : "";
        views.push_back(std::make_unique<TextStress>(stress.get()));
        marks.push_back(views.back().get());
        records.push_back(std::move(stress));
    }
    Clock notes;
    notes.start();
    window.reader->notePanel()->makeNoteList(marks, window.reader->getCurrentPageStyle());
    window.reader->noteList()->repaint();
    const double noteList = ms(notes);
    report("note list of 1,000 marks", noteList, 100);
    ok &= noteList <= 100;
    window.reader->notePanel()->makeNoteList({}, window.reader->getCurrentPageStyle());
    return ok;
}

// The book's text repeated until it holds megabytes; other books as they are.
std::string grown(const std::string& path, int megabytes, const TempDir& folder)
{
    if (megabytes <= 0 || QFileInfo(QString::fromStdString(path)).suffix().toLower() != QLatin1String("txt")) {
        return path;
    }
    const std::string text = TempDir::read(path);
    std::string big;
    while (!text.empty() && big.size() < static_cast<std::size_t>(megabytes) << 20) big += text;
    return folder.write("grown-" + std::to_string(megabytes) + "mb.txt", big);
}

}  // namespace

int main(int argc, char** argv)
{
    QString shots;
    int marks = 0;
    QString seach;
    int grow = 0;
    bool opensOnly = false;
    std::vector<std::string> books;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--shots" && i + 1 < argc) {
            shots = QString::fromLocal8Bit(argv[++i]);
        } else if (arg == "--marks" && i + 1 < argc) {
            marks = std::atoi(argv[++i]);
        } else if (arg == "--search" && i + 1 < argc) {
            seach = QString::fromLocal8Bit(argv[++i]);
        } else if (arg == "--grow" && i + 1 < argc) {
            grow = std::atoi(argv[++i]);
        } else if (arg == "--opens-only") {
            opensOnly = true;
        } else if (arg.rfind("--", 0) == 0) {
            std::fprintf(stderr, "usage: %s [--shots DIR] BOOK ... | --search TEXT [--grow MB] BOOK | --marks N\n",
                         argv[0]);
            return 2;
        } else {
            books.push_back(arg);
        }
    }
    if (books.empty() && marks <= 0) {
        std::fprintf(stderr, "usage: %s [--shots DIR] BOOK ... | --search TEXT [--grow MB] BOOK | --marks N\n",
                     argv[0]);
        return 2;
    }
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    // As the application starts: its windows paint with the raster engine, so
    // on X the window system's OpenGL is not loaded unless asked for.
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION")) qputenv("QT_XCB_GL_INTEGRATION", "none");
    QTemporaryDir home(QDir::tempPath() + "/lumenary-window-bench-XXXXXX");
    qputenv("HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    AppPaths::setBasePath(home.path());
    AppPaths::setDatabaseFilePath(home.path() + "/data");
    QTLogService log(home.path() + "/log.txt");
    log.installLog();
    ReaderInitService::initReaderObject();
    ReaderInitService::initTheme();
    ConfigBaseService(ConfigCoreService::dataBaseName()).init();
    const QString templ = home.path() + "/xhtml.temp";
    QFile::copy(QStringLiteral(":/resource/resource/xhtml.temp"), templ);
    if (!shots.isEmpty()) QDir().mkpath(shots);
    // A book is opened from the shelf, which has already painted its icons and
    // covers: the image plugins are loaded and the font list read once per
    // process, before any reading window (app_start_bench times those).
    QImage(QStringLiteral(":/apppic/apppic/addLocalBook.png"));
    QImage(QStringLiteral(":/apppic/apppic/QR.jpg"));
    QFontDatabase().families();
    // The shelf's main window is on screen when a book opens: the window
    // system's one-time work for the process's first window is done.
    QWidget mainWindow;
    mainWindow.resize(1200, 800);
    mainWindow.show();
    // Shown is not yet on screen: in X the window is painted when the window
    // system exposes it, which would otherwise fall inside the first open.
    waitFor([&] { return mainWindow.windowHandle() && mainWindow.windowHandle()->isExposed(); });
    // And the application's start-up warm-up has run: its drawing after the
    // faces' (the application's draws once the main window's first frame is
    // handed over), as the faces shared meanwhile would start the UI thread's
    // glyph tables anew.
    ReaderInitService::warmUp(ReadingFont);
    ReaderInitService::waitForWarmUp();
    ReaderInitService::warmUpDrawing(ReadingFont);
    if (!opensOnly) printMachineSpeed();

    if (marks > 0) {
        const bool ok = benchMarks(marks, home.path(), templ);
        std::printf("%s\n", ok ? "all within the bars" : "some figures over their bars");
        return ok ? 0 : 1;
    }

    TempDir converted;
    bool ok = true;
    int id = 1;
    for (const std::string& book : books) {
        const std::string path = utf8Book(book, converted);
        if (path.empty()) {
            std::printf("%s: not readable as UTF-8\n", book.c_str());
            ok = false;
            continue;
        }
        if (!seach.isEmpty()) {
            ok &= benchSearch(grown(path, grow, converted), seach, home.path(), templ);
            continue;
        }
        ok &= benchBook(path, home.path(), templ, shots, id, opensOnly);
    }
    // The same opens in a real X window, under Xvfb.
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (seach.isEmpty() && QGuiApplication::platformName() != QLatin1String("xcb") && !xvfb.isEmpty()) {
        QStringList arguments{QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1920x1080x24"),
                              QCoreApplication::applicationFilePath(), QStringLiteral("--opens-only")};
        for (const std::string& book : books) arguments << QString::fromStdString(book);
        QProcess x;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        x.setProcessEnvironment(environment);
        x.setProcessChannelMode(QProcess::ForwardedChannels);
        std::fflush(stdout);
        x.start(xvfb, arguments);
        ok &= x.waitForFinished(600000) && x.exitStatus() == QProcess::NormalExit && x.exitCode() == 0;
    }
    if (!opensOnly) std::printf("%s\n", ok ? "all within the bars" : "some figures over their bars");
    return ok ? 0 : 1;
}
