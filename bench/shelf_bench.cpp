// shelf_bench: the shelf pane with 5,000 books (or BOOKS), each with a
// thumbnail of its own, in one category and in the recent list, offscreen. Prints, against
// their bars: the first painted screen of tiles, the paint of one screen
// while scrolling the whole grid screen by screen (median and 99th
// percentile), each step of a 20-step splitter drag, the covers decoded on
// the UI thread and the peak memory. `--shot FILE` saves the first screen as
// a picture; `--shots DIR` saves every screen the scroll paints, so that two
// builds can be compared pixel for pixel.
//
//     shelf_bench [-n BOOKS] [--shot FILE] [--shots DIR]
#include "app/foundation/config/AppPaths.h"
#include "app/foundation/record/FileEntity.h"
#include "bench/BenchMachine.h"
#include "bench/BenchVerdicts.h"
#include "bench/BenchSupport.h"
#include "hub/AppService.h"
#include "library/cache/FileUIService.h"
#include "shell/shelf/FileShelfUIService.h"
#include "shell/shelf/ShelfCoverCache.h"
#include "shell/shelf/ShelfGrid.h"
#include "tests/support/qt/FakeHub.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTemporaryDir>
#include <QThreadPool>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
constexpr int kCategory = 1;
constexpr double kFirstScreenBarMs = 150;
constexpr double kFrameBarMs = 16;
constexpr double kPeakBarMiB = 300;

double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Wall time, and the UI thread's own processor time (what the figure costs
// when other programs compete for the processors).
struct Stopwatch {
    QElapsedTimer wall;
    double cpuStart = threadCpuMs();
    Stopwatch() { wall.start(); }
    double wallMs() const { return static_cast<double>(wall.nsecsElapsed()) / 1e6; }
    double cpuMs() const { return threadCpuMs() - cpuStart; }
};

// A thumbnail as the import writes it: a small JPEG named by an MD5.
QString writeThumbnail(const QString& folder, int index) {
    const QString md5 = QString::fromLatin1(
        QCryptographicHash::hash(QByteArray::number(index), QCryptographicHash::Md5).toHex());
    QImage image(180, 240, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(index * 37 % 360, 120, 200));
    image.save(folder + QLatin1Char('/') + md5 + QStringLiteral(".jpg"), "JPG", 80);
    return QStringLiteral("reader/btp//") + md5 + QStringLiteral(".jpg");
}

// Runs what is queued and paints the pane's viewport now, as a frame would.
void paintFrame(QWidget* viewport) {
    QCoreApplication::processEvents();
    viewport->repaint();
}
}  // namespace

int main(int argc, char** argv) {
    int books = 5000;
    QString shots;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-n") == 0) books = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--shots") == 0) shots = QString::fromLocal8Bit(argv[i + 1]);
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    if (!home.isValid()) return 1;
    qputenv("HOME", home.path().toUtf8());
    QApplication app(argc, argv);

    AppPaths::setDatabaseFilePath(home.filePath(QStringLiteral("data")));
    AppPaths::setBasePath(home.path() + QLatin1Char('/'));
    AppPaths::setFilePath(QStringLiteral("reader/bp/"));
    AppPaths::setThumbnailPath(QStringLiteral("reader/btp/"));
    QDir(home.path()).mkpath(QStringLiteral("reader/bp"));
    QDir(home.path()).mkpath(QStringLiteral("reader/btp"));
    const QString thumbnails = home.filePath(QStringLiteral("reader/btp"));

    FakeHub hub;
    hub.login = true;
    hub.user.userId = QStringLiteral("1001");
    hub.user.userToken = QStringLiteral("token");
    hub.currentCategoryId = kCategory;
    hub.mainWindowSize = QSize(1280, 800);
    for (int index = 0; index < books; ++index) {
        auto* book = new FileEntity();
        book->userId = hub.user.userId;
        book->bookId = index;
        book->categoryId = kCategory;
        book->bookName = QStringLiteral("Generated book number %1 with a longer title").arg(index);
        book->bookType = index % 3 == 0 ? 6 : 5;
        book->bookPath = QStringLiteral("reader/bp//%1.epub").arg(index);
        book->coverPath = writeThumbnail(thumbnails, index);
        // Some books wait for an upload, some are in the cloud only.
        book->isDownLoad = index % 13 == 1 ? 0 : 1;
        book->isUpLoad = index % 11 == 2 ? 0 : 1;
        FileUIService::addToCache(book, false);
        hub.recent.append(book);
    }
    // The category's list ends with its add tile, as the caches keep it.
    auto* addTile = new FileEntity();
    addTile->bookId = FileUIService::PlaceholderBookId;
    FileUIService::FileEBookCategoryGroupMap->value(kCategory)->append(addTile);

    QThreadPool pool;
    AppService::Parts parts;
    parts.pool = &pool;
    AppService services(parts);
    QSplitter splitter;
    splitter.resize(1280, 800);
    auto* left = new QWidget(&splitter);
    left->setMinimumWidth(200);
    FileShelfUIService shelf(&services, &hub);
    QWidget* panel = shelf.initFileShelfWidget(&splitter);
    shelf.updateTheme();
    splitter.setSizes({300, 980});
    splitter.show();
    QCoreApplication::processEvents();
    shelf.toLoginUI();
    QScrollArea* scroll = shelf.scrollArea();
    QWidget* viewport = scroll->viewport();

    BenchVerdicts verdict;
    printMachineSpeed();
    std::printf("shelf_bench: %d books with thumbnails in one category and the recent list, pane %dx%d\n\n", books,
                panel->width(), panel->height());

    // The first screen: the category drawn and painted.
    Stopwatch first;
    shelf.showUserFileShelf(kCategory);
    viewport->repaint();
    const double firstScreen = first.wallMs();
    const double firstCpu = first.cpuMs();
    shelf.grid()->coverCache()->waitForReads();
    paintFrame(viewport);
    const double withCovers = first.wallMs();
    std::printf("first painted screen of tiles     %7.1f ms (UI thread %6.1f ms)  bar %3.0f  %s\n", firstScreen,
                firstCpu, kFirstScreenBarMs, verdict(firstScreen <= kFirstScreenBarMs));
    std::printf("  the same with its covers read in %7.1f ms\n", withCovers);
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--shot") == 0) panel->grab().save(QString::fromLocal8Bit(argv[i + 1]));
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        panel->grab().save(shots + QStringLiteral("/first.png"));
    }

    // Scrolling the whole grid, a screen at a time.
    std::vector<double> frames;
    std::vector<double> frameCpu;
    QScrollBar* bar = scroll->verticalScrollBar();
    const int step = viewport->height();
    for (int top = step; top <= bar->maximum() + step; top += step) {
        Stopwatch frame;
        bar->setValue(std::min(top, bar->maximum()));
        paintFrame(viewport);
        frames.push_back(frame.wallMs());
        frameCpu.push_back(frame.cpuMs());
        // Outside the timing, with the screen's covers read in, so that two
        // runs save the same screens whatever the readers' pace.
        if (!shots.isEmpty()) {
            shelf.grid()->coverCache()->waitForReads();
            QCoreApplication::processEvents();
            viewport->grab().save(
                QStringLiteral("%1/scroll-%2.png").arg(shots).arg(frames.size(), 5, 10, QLatin1Char('0')));
        }
    }
    const double p99 = percentile(frames, 0.99);
    std::printf("scroll, a screen painted (%zu)\n", frames.size());
    // No screen painted is no figure: it fails.
    std::printf("  median %6.2f ms, p99 %6.2f ms (UI thread: median %6.2f, p99 %6.2f)  bar %3.0f  %s\n",
                percentile(frames, 0.5), p99, percentile(frameCpu, 0.5), percentile(frameCpu, 0.99), kFrameBarMs,
                verdict(!frames.empty() && p99 <= kFrameBarMs));

    // The splitter dragged in 20 steps of 10 pixels, each step painted; the
    // grid follows once the drag pauses.
    bar->setValue(0);
    paintFrame(viewport);
    std::vector<double> steps;
    std::vector<double> stepCpu;
    for (int i = 1; i <= 20; ++i) {
        Stopwatch drag;
        splitter.setSizes({300 + 10 * i, 980 - 10 * i});
        paintFrame(viewport);
        steps.push_back(drag.wallMs());
        stepCpu.push_back(drag.cpuMs());
    }
    const double worstStep = *std::max_element(steps.begin(), steps.end());
    std::printf("splitter drag, a step (20)\n");
    std::printf("  median %6.2f ms, worst %6.2f ms (UI thread: median %6.2f, worst %6.2f)  bar %3.0f  %s\n",
                percentile(steps, 0.5), worstStep, percentile(stepCpu, 0.5),
                *std::max_element(stepCpu.begin(), stepCpu.end()), kFrameBarMs, verdict(worstStep <= kFrameBarMs));
    const int columnsBefore = shelf.grid()->layoutGeometry().columns();
    QElapsedTimer settle;
    settle.start();
    while (shelf.grid()->layoutGeometry().columns() == columnsBefore && settle.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    Stopwatch relaid;
    paintFrame(viewport);
    std::printf("  then the grid relaid and painted %7.2f ms (%d -> %d columns)\n", relaid.wallMs(), columnsBefore,
                shelf.grid()->layoutGeometry().columns());

    const int uiDecodes = ShelfCoverCache::decodedOnUiThread();
    std::printf("covers decoded on the UI thread   %7d                          bar   0  %s\n", uiDecodes,
                verdict(uiDecodes == 0));
    std::printf("tiles made                        %7d\n", shelf.grid()->tileCount());

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double peak = static_cast<double>(usage.ru_maxrss) / 1024.0;
    std::printf("peak memory                       %7.1f MiB                      bar %3.0f  %s\n", peak, kPeakBarMiB,
                verdict(peak <= kPeakBarMiB));

    shelf.clear();
    return verdict.exitCode();
}
