// The application's start as a user sees it, each in a fresh process of the
// program's own start code (this program run again as a child): from the
// process start to the painted main window, and to the painted shelf of a
// signed-in user with 1,000 books. The user's first start on a machine (cold:
// the books come from the stand-in's book sync) and a later one (warm: from
// the local table) are timed apart. The stand-in runs in this process on
// 127.0.0.1. Offscreen unless QT_QPA_PLATFORM says otherwise.
// With --book, instead: a guest whose shelf holds the book starts the
// application and opens the book from its tile as soon as the tile is there;
// from the process start to the reading window's painted page, for a book
// never opened on the machine and for one opened before.
// A run that never reaches its end is a failure; any failure exits 1.
//   app_start_bench [-r RUNS]
//   app_start_bench --book BOOK.epub|BOOK.txt [-r RUNS]
// For side-by-side runs with other readers, which time the screen themselves:
//   app_start_bench --prepare HOME BOOK   (offscreen) a guest shelf in HOME holding BOOK
//   app_start_bench --book-child          the application opens that book from its
//       shelf in a real window and keeps it open; prints "window T", "click T" and
//       "page T" (T: milliseconds since the epoch)
#include "account/user/UserService.h"
#include "app/foundation/config/AppConfigService.h"
#include "bench/BenchMachine.h"
#include "app/foundation/record/FileEntity.h"
#include "app/foundation/widget/Button.h"
#include "app/foundation/record/User.h"
#include "hub/AppService.h"
#include "library/cache/FileType.h"
#include "library/cache/FileUIService.h"
#include "library/db/BookDatabase.h"
#include "library/import/TxtEncoding.h"
#include "reader/window/dialog/ReaderWidget.h"
#include "shell/main/AppInitService.h"
#include "shell/main/AppServiceBuilder.h"
#include "shell/main/LumenaryMainUIService.h"
#include "shell/main/MainWindow.h"
#include "shell/shelf/FileShelfUIService.h"
#include "shell/shelf/ShelfTile.h"
#include "shell/start/ApplicationRun.h"
#include "shell/start/ServerAddresses.h"
#include "standin/StandInServer.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

constexpr int kBooks = 1000;
constexpr double kWindowBarMs = 1000;
constexpr double kShelfBarMs = 2000;
constexpr double kPageBarMs = 250;

// Prints "what T" (T: milliseconds since the epoch) and "what-cpu C", the
// processor time the UI thread (this process's main thread) has spent since
// the process started: on a busy machine the wall time also holds the waits
// for a core.
void stamp(const char* what) {
    timespec cpu{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    std::printf("%s %lld\n%s-cpu %lld\n", what, QDateTime::currentMSecsSinceEpoch(), what,
                static_cast<long long>(cpu.tv_sec * 1000 + cpu.tv_nsec / 1000000));
    std::fflush(stdout);
}

// Prints "window T" at the main window's first paint (T: milliseconds since
// the epoch): that of any of its widgets, which may come before the window is
// handed over (the splash waits for it) and, in a real X window, to none of
// the main window's own area, covered by its children.
class PaintWatch : public QObject {
public:
    PaintWatch() { qApp->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!painted && event->type() == QEvent::Paint && watched->isWidgetType() &&
            qobject_cast<MainWindow*>(static_cast<QWidget*>(watched)->window())) {
            painted = true;
            stamp("window");
            qApp->removeEventFilter(this);
        }
        return false;
    }
    bool painted = false;
};

// Runs the step on a short timer until it says the start it times is over.
class Probe : public QObject {
public:
    using Step = std::function<bool(MainWindow* window, bool painted)>;

    Probe(MainWindow* window, const PaintWatch& watch, Step step) {
        auto* poll = new QTimer(this);
        poll->setInterval(1);
        connect(poll, &QTimer::timeout, this, [window, &watch, poll, step] {
            if (step(window, watch.painted)) poll->stop();
        });
        poll->start();
    }
};

int runProbed(QApplication& app, const Probe::Step& step) {
    PaintWatch watch;
    Probe* probe = nullptr;
    const int code = ApplicationRun::run(
        app, [&probe, &watch, &step](MainWindow& window) { probe = new Probe(&window, watch, step); });
    delete probe;
    return code;
}

// "shelf T" once the signed-in shelf with every book is painted.
int child(int argc, char** argv, const QString& server) {
    ApplicationRun::prepareEnvironment();
    QApplication app(argc, argv);
    if (!ServerAddresses::pointAllAt(server)) return 2;
    return runProbed(app, [](MainWindow* window, bool painted) {
        auto* hub = static_cast<LumenaryMainUIService*>(window->hub());
        if (!painted || !hub->isLogin() || !hub->introductionPanel()->isHidden() ||
            FileUIService::FileEBookMap->size() < kBooks)
            return false;
        window->repaint();
        stamp("shelf");
        window->close();
        return true;
    });
}

// The book's id on the guest shelf the home is prepared with.
constexpr int kGuestBookId = -1;

// Opens the guest's book from its tile as soon as the shelf shows it ("click
// T"); "page T" once the reading window has painted the book's first page.
// Then closes the application, or with keepOpen leaves it to whoever ends it.
int bookChild(int argc, char** argv, bool keepOpen) {
    ApplicationRun::prepareEnvironment();
    QApplication app(argc, argv);
    bool clicked = false;
    return runProbed(app, [clicked, keepOpen](MainWindow* window, bool) mutable {
        auto* hub = static_cast<LumenaryMainUIService*>(window->hub());
        auto* shelf = dynamic_cast<FileShelfUIService*>(hub->shelfPanel());
        if (!shelf) return false;
        if (!clicked) {
            ShelfTile* tile = shelf->tileOf(kGuestBookId);
            if (!tile || !tile->isVisible()) return false;
            clicked = true;
            stamp("click");
            tile->button()->click();
            return false;
        }
        QDialog* dialog = shelf->openedReader(kGuestBookId);
        ReaderWidget* reader = dialog ? dialog->findChild<ReaderWidget*>() : nullptr;
        if (!reader || !reader->contentReady()) return false;
        // The page's first paint, as the window's update would make it.
        reader->repaint();
        stamp("page");
        if (!keepOpen) {
            dialog->close();
            window->close();
        }
        return true;
    });
}

struct Times {
    double window = -1;
    double shelf = -1;
    double page = -1;
    double click = -1;
    // The UI thread's processor time at the painted page.
    double pageCpu = -1;
};

Times startOnce(const QString& program, const QString& home, const QStringList& arguments) {
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home);
    if (!environment.contains("QT_QPA_PLATFORM")) environment.insert("QT_QPA_PLATFORM", "offscreen");
    run.setProcessEnvironment(environment);
    const qint64 started = QDateTime::currentMSecsSinceEpoch();
    run.start(program, arguments);
    run.waitForFinished(120000);
    Times times;
    for (const QByteArray& line : run.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() != 2) continue;
        if (parts[0] == "page-cpu") times.pageCpu = static_cast<double>(parts[1].toLongLong());
        const double at = static_cast<double>(parts[1].toLongLong() - started);
        if (parts[0] == "window") times.window = at;
        if (parts[0] == "shelf") times.shelf = at;
        if (parts[0] == "page") times.page = at;
        if (parts[0] == "click") times.click = at;
    }
    return times;
}

// A HOME whose guest shelf holds the book, copied into the library as an
// import names it (the content's MD5) and converts it (a TXT book to UTF-8).
bool prepareGuestHome(const QString& home, const QString& book) {
    setenv("HOME", home.toLocal8Bit().constData(), 1);
    AppServiceBuilder builder;
    AppInitService(builder.appService()).initDataBase();
    QFile source(book);
    if (!source.open(QIODevice::ReadOnly)) return false;
    QByteArray bytes = source.readAll();
    const QString name = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex()) +
                         QLatin1Char('.') + QFileInfo(book).suffix().toLower();
    const bool txt = QFileInfo(book).suffix().compare("txt", Qt::CaseInsensitive) == 0;
    if (txt) {
        bool converted = false;
        bytes = TxtEncoding::toUtf8(bytes, TxtEncoding::guess(bytes, false), &converted);
    }
    // The start-up job sets the library's folders up; the book goes where it puts them.
    const QString library = QStringLiteral("reader/bp/");
    const QString folder = AppConfigService::getOtherOSUserFileBasePath() + library;
    QDir().mkpath(folder);
    QFile copy(folder + name);
    if (!copy.open(QIODevice::WriteOnly) || copy.write(bytes) != bytes.size()) return false;
    copy.close();
    FileEntity entity;
    entity.bookId = kGuestBookId;
    entity.userId = User::NoneLoginUserId;
    entity.categoryId = -1;
    entity.bookName = QFileInfo(book).completeBaseName();
    entity.bookPath = QStringLiteral("/") + library + name;
    entity.bookType = static_cast<int>(txt ? FileType::Txt : FileType::Epub);
    entity.isDownLoad = 1;
    entity.times = QDateTime::currentMSecsSinceEpoch();
    return BookDatabase().saveBookByUserId(&entity, User::NoneLoginUserId);
}

// A HOME whose newest user is the signed-in one.
void prepareHome(const QString& home, const standin::SeededUser& user) {
    setenv("HOME", home.toLocal8Bit().constData(), 1);
    AppServiceBuilder builder;
    AppInitService(builder.appService()).initDataBase();
    User row;
    row.userId = QString::number(user.uid);
    row.userToken = QString::fromStdString(user.token);
    row.userName = QString::fromStdString(user.phone);
    row.times = QDateTime::currentMSecsSinceEpoch();
    UserService().saveUser(&row);
}

// The median of the runs; -1 when a run never got there (a lost run fails its figure).
double median(std::vector<double> values) {
    if (values.empty() || std::any_of(values.begin(), values.end(), [](double v) { return v < 0; })) return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Prints the figure against its bar; false when it misses the bar or a run was lost.
bool report(const char* what, const std::vector<double>& values, double bar) {
    const double m = median(values);
    const long lost = std::count_if(values.begin(), values.end(), [](double v) { return v < 0; });
    const bool pass = m >= 0 && m <= bar;
    if (lost > 0) {
        std::printf("%-44s %ld of %zu runs never got there  (bar %4.0f ms)  FAIL\n", what, lost, values.size(), bar);
    } else {
        std::printf("%-44s %8.0f ms  (bar %4.0f ms)  %s\n", what, m, bar, pass ? "PASS" : "FAIL");
    }
    return pass;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0) return child(argc, argv, QString::fromLocal8Bit(argv[2]));
    if (argc == 2 && std::strcmp(argv[1], "--book-child") == 0) return bookChild(argc, argv, true);
    if (argc == 2 && std::strcmp(argv[1], "--book-run") == 0) return bookChild(argc, argv, false);
    if (argc == 4 && std::strcmp(argv[1], "--prepare") == 0) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        QApplication app(argc, argv);
        return prepareGuestHome(QString::fromLocal8Bit(argv[2]),
                                QFileInfo(QString::fromLocal8Bit(argv[3])).absoluteFilePath()) ? 0 : 1;
    }
    int runs = 5;
    QString book;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "-r") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--book") == 0) book = QFileInfo(QString::fromLocal8Bit(argv[i + 1])).absoluteFilePath();
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    printMachineSpeed();

    if (!book.isEmpty()) {
        std::vector<double> firstPage, laterPage, firstWindow, firstClick, firstCpu, laterCpu;
        for (int i = 0; i < runs; ++i) {
            QTemporaryDir home;
            if (!prepareGuestHome(home.path(), book)) {
                std::printf("%s cannot be put on the shelf\n", qPrintable(book));
                return 1;
            }
            const Times first = startOnce(argv[0], home.path(), {"--book-run"});
            const Times later = startOnce(argv[0], home.path(), {"--book-run"});
            firstWindow.push_back(first.window);
            firstClick.push_back(first.click);
            firstPage.push_back(first.page);
            laterPage.push_back(later.page);
            firstCpu.push_back(first.pageCpu);
            laterCpu.push_back(later.pageCpu);
        }
        std::printf("app_start_bench: %s, median of %d runs\n", qPrintable(QFileInfo(book).fileName()), runs);
        std::printf("  process start to the main window's first paint %6.0f ms, to the click on the book's tile %6.0f ms\n",
                    median(firstWindow), median(firstClick));
        bool ok = report("process start to the book's painted page", firstPage, kPageBarMs);
        std::printf("    of which the UI thread's processor time %6.0f ms\n", median(firstCpu));
        ok &= report("  the same, the book opened before", laterPage, kPageBarMs);
        std::printf("    of which the UI thread's processor time %6.0f ms\n", median(laterCpu));
        return ok ? 0 : 1;
    }

    QTemporaryDir data;
    standin::StandInServer::Options options;
    options.dataDir = data.path().toStdString();
    options.passwordIterations = 1000;
    standin::StandInServer server(options);
    server.start();
    const standin::SeededUser user = server.createUser("13600000000", "bench-1");
    for (int i = 0; i < kBooks; ++i) {
        standin::BookSeed book;
        book.bookName = "book " + std::to_string(i);
        char md5[33];
        std::snprintf(md5, sizeof md5, "%032x", i);
        book.md5FileName = md5;
        book.bookPath = std::string("/reader/bp//") + md5 + ".epub";
        server.createBook(user.uid, book);
    }
    const QString root = QString::fromStdString(server.apiBase()).chopped(4);

    std::vector<double> coldWindow, coldShelf, warmWindow, warmShelf;
    for (int i = 0; i < runs; ++i) {
        QTemporaryDir home;
        prepareHome(home.path(), user);
        const Times cold = startOnce(argv[0], home.path(), {"--child", root});
        const Times warm = startOnce(argv[0], home.path(), {"--child", root});
        coldWindow.push_back(cold.window);
        coldShelf.push_back(cold.shelf);
        warmWindow.push_back(warm.window);
        warmShelf.push_back(warm.shelf);
    }
    std::printf("app_start_bench: median of %d runs, %d books\n", runs, kBooks);
    bool ok = report("process start to the painted main window", coldWindow, kWindowBarMs);
    ok &= report("  the same, a later start", warmWindow, kWindowBarMs);
    ok &= report("to the signed-in shelf, first start (sync)", coldShelf, kShelfBarMs);
    ok &= report("to the signed-in shelf, a later start", warmShelf, kShelfBarMs);
    return ok ? 0 : 1;
}
