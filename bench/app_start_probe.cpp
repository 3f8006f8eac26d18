// The application's start as the program itself runs it, for app_start_bench
// and for side-by-side runs with other readers: the program's own start code
// with the libraries the program links (the stand-in servers, which the
// benchmark runs in its own process, are not among them). Offscreen unless
// QT_QPA_PLATFORM says otherwise. Each mode prints "what T" lines (T:
// milliseconds since the epoch) and "what-cpu C" (the UI thread's processor
// time since the process started).
//   app_start_probe --child SERVER BOOKS the signed-in user's start: "window T"
//       at the main window's first paint, "shelf T" once the shelf with its
//       BOOKS books is painted; then quits
//   app_start_probe --book-run           a guest's start opening the book of
//       the shelf: "window T", "click T" at the click on its tile, "page T"
//       once the reading window has painted the book's page for the first
//       time and flushed that frame; then quits
//   app_start_probe --book-child         the same, keeping the window open
//   app_start_probe --prepare HOME BOOK  (offscreen) a guest shelf in HOME
//       holding BOOK
//   app_start_probe --prepare-user HOME UID TOKEN PHONE  (offscreen) a HOME
//       whose newest user is the signed-in one
#include "account/user/UserService.h"
#include "app/foundation/config/AppConfigService.h"
#include "app/foundation/record/FileEntity.h"
#include "app/foundation/record/User.h"
#include "app/foundation/widget/Button.h"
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

#include <QApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/resource.h>
#include <functional>
#include <memory>
#include <utility>

namespace {

// Prints "what T" (T: milliseconds since the epoch), "what-cpu C", the
// processor time the UI thread (this process's main thread) has spent since
// the process started (on a busy machine the wall time also holds the waits
// for a core), and "what-faults F", the page faults it has taken (each a
// fresh page of memory, costly on some machines).
void stamp(const char* what) {
    timespec cpu{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    std::printf("%s %lld\n%s-cpu %lld\n%s-faults %ld\n", what, QDateTime::currentMSecsSinceEpoch(), what,
                static_cast<long long>(cpu.tv_sec * 1000 + cpu.tv_nsec / 1000000), what,
                usage.ru_minflt + usage.ru_majflt);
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

// "shelf T" once the signed-in shelf with all its books is painted.
int child(int argc, char** argv, const QString& server, int books) {
    ApplicationRun::prepareEnvironment();
    QApplication app(argc, argv);
    if (!ServerAddresses::pointAllAt(server)) return 2;
    return runProbed(app, [books](MainWindow* window, bool painted) {
        auto* hub = static_cast<LumenaryMainUIService*>(window->hub());
        if (!painted || !hub->isLogin() || !hub->introductionPanel()->isHidden() ||
            FileUIService::FileEBookMap->size() < books)
            return false;
        window->repaint();
        stamp("shelf");
        window->close();
        return true;
    });
}

// The book's id on the guest shelf the home is prepared with.
constexpr int kGuestBookId = -1;

// Stamps "page" once a reading window has painted the book's page for the
// first time (the paint at the window's first expose when the page was ready
// before it, as for a book whose caches an earlier open stored; else the paint
// the page's arrival asks for) and handed that frame to the window system,
// then calls the step. A paint of the probe's own would come after the
// window's and wait for the window system to take that frame first.
class PageWatch : public QObject {
public:
    explicit PageWatch(std::function<void(QDialog*)> step) : step(std::move(step)) { qApp->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* reader = event->type() == QEvent::Paint ? qobject_cast<ReaderWidget*>(watched) : nullptr;
        if (!reader || !reader->contentReady()) return false;
        qApp->removeEventFilter(this);
        auto* dialog = qobject_cast<QDialog*>(reader->window());
        // Queued behind the paint under way: the window flushes the frame
        // before the event loop takes the next event.
        QMetaObject::invokeMethod(
            this,
            [this, dialog] {
                stamp("page");
                step(dialog);
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    std::function<void(QDialog*)> step;
};

// Opens the guest's book from its tile as soon as the shelf shows it ("click
// T"); "page T" once the reading window has painted the book's first page.
// Then closes the application, or with keepOpen leaves it to whoever ends it.
int bookChild(int argc, char** argv, bool keepOpen) {
    ApplicationRun::prepareEnvironment();
    QApplication app(argc, argv);
    std::unique_ptr<PageWatch> pages;
    return runProbed(app, [&pages, keepOpen](MainWindow* window, bool) {
        auto* hub = static_cast<LumenaryMainUIService*>(window->hub());
        auto* shelf = dynamic_cast<FileShelfUIService*>(hub->shelfPanel());
        ShelfTile* tile = shelf ? shelf->tileOf(kGuestBookId) : nullptr;
        if (!tile || !tile->isVisible()) return false;
        pages = std::make_unique<PageWatch>([window, keepOpen](QDialog* dialog) {
            if (keepOpen) return;
            if (dialog) dialog->close();
            window->close();
        });
        stamp("click");
        tile->button()->click();
        return true;
    });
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
bool prepareHome(const QString& home, const QString& uid, const QString& token, const QString& phone) {
    setenv("HOME", home.toLocal8Bit().constData(), 1);
    AppServiceBuilder builder;
    AppInitService(builder.appService()).initDataBase();
    User row;
    row.userId = uid;
    row.userToken = token;
    row.userName = phone;
    row.times = QDateTime::currentMSecsSinceEpoch();
    return UserService().saveUser(&row);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0)
        return child(argc, argv, QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
    if (argc == 2 && std::strcmp(argv[1], "--book-child") == 0) return bookChild(argc, argv, true);
    if (argc == 2 && std::strcmp(argv[1], "--book-run") == 0) return bookChild(argc, argv, false);
    const bool guest = argc == 4 && std::strcmp(argv[1], "--prepare") == 0;
    const bool user = argc == 6 && std::strcmp(argv[1], "--prepare-user") == 0;
    if (!guest && !user) {
        std::fprintf(stderr, "usage: app_start_probe --child SERVER BOOKS | --book-run | --book-child | --prepare HOME BOOK"
                             " | --prepare-user HOME UID TOKEN PHONE\n");
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const QString home = QString::fromLocal8Bit(argv[2]);
    if (guest) return prepareGuestHome(home, QFileInfo(QString::fromLocal8Bit(argv[3])).absoluteFilePath()) ? 0 : 1;
    return prepareHome(home, QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]),
                       QString::fromLocal8Bit(argv[5]))
               ? 0
               : 1;
}
