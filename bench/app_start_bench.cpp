// The application's start as a user sees it, each in a fresh process of the
// program's own start code (app_start_probe, beside this program, which links
// what the application links): from the process start to the painted main
// window, and to the painted shelf of a signed-in user with 1,000 books. The
// user's first start on a machine (cold: the books come from the stand-in's
// book sync) and a later one (warm: from the local table) are timed apart. The
// stand-in runs in this process on 127.0.0.1. Offscreen unless QT_QPA_PLATFORM
// says otherwise.
// With --book, instead: a guest whose shelf holds the book starts the
// application and opens the book from its tile as soon as the tile is there;
// from the process start to the reading window's painted page, for a book
// never opened on the machine and for one opened before.
// A run that never reaches its end is a failure; any failure exits 1.
//   app_start_bench [-r RUNS]
//   app_start_bench --book BOOK.epub|BOOK.txt [-r RUNS]
// Side-by-side runs with other readers use app_start_probe's --prepare and
// --book-child.
#include "bench/BenchMachine.h"
#include "standin/StandInServer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kBooks = 1000;
constexpr double kWindowBarMs = 1000;
constexpr double kShelfBarMs = 2000;
constexpr double kPageBarMs = 250;

struct Times {
    double window = -1;
    double shelf = -1;
    double page = -1;
    double click = -1;
    // The UI thread's processor time at the painted page.
    double pageCpu = -1;
    // The page faults the UI thread took until the painted page.
    double pageFaults = -1;
};

// The probe program beside this one.
QString probe() { return QCoreApplication::applicationDirPath() + QStringLiteral("/app_start_probe"); }

// Runs the probe offscreen to completion; true when it succeeded.
bool runProbe(const QStringList& arguments) {
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    run.setProcessEnvironment(environment);
    run.start(probe(), arguments);
    return run.waitForFinished(120000) && run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0;
}

// Lets the machine settle before a timed start: a start made as soon as the
// previous one (with its windows) ended paid 20-50 ms more, in wall and UI
// processor time, than one made a second later, whatever book it opened, while
// the window system and kernel still tidied up after that process. Each timed
// start waits alike, so the second of a pair is not timed against a first that
// did not pay it.
void settle() { QThread::msleep(1000); }

Times startOnce(const QString& home, const QStringList& arguments) {
    settle();
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home);
    if (!environment.contains("QT_QPA_PLATFORM")) environment.insert("QT_QPA_PLATFORM", "offscreen");
    run.setProcessEnvironment(environment);
    const qint64 started = QDateTime::currentMSecsSinceEpoch();
    run.start(probe(), arguments);
    run.waitForFinished(120000);
    Times times;
    for (const QByteArray& line : run.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() != 2) continue;
        if (parts[0] == "page-cpu") times.pageCpu = static_cast<double>(parts[1].toLongLong());
        if (parts[0] == "page-faults") times.pageFaults = static_cast<double>(parts[1].toLongLong());
        const double at = static_cast<double>(parts[1].toLongLong() - started);
        if (parts[0] == "window") times.window = at;
        if (parts[0] == "shelf") times.shelf = at;
        if (parts[0] == "page") times.page = at;
        if (parts[0] == "click") times.click = at;
    }
    return times;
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
    int runs = 5;
    QString book;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "-r") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--book") == 0) book = QFileInfo(QString::fromLocal8Bit(argv[i + 1])).absoluteFilePath();
    }
    QCoreApplication app(argc, argv);
    printMachineSpeed();

    if (!book.isEmpty()) {
        std::vector<double> firstPage, laterPage, firstWindow, firstClick, firstCpu, laterCpu, firstFaults, laterFaults;
        for (int i = 0; i < runs; ++i) {
            QTemporaryDir home;
            if (!runProbe({"--prepare", home.path(), book})) {
                std::printf("%s cannot be put on the shelf\n", qPrintable(book));
                return 1;
            }
            const Times first = startOnce(home.path(), {"--book-run"});
            const Times later = startOnce(home.path(), {"--book-run"});
            firstWindow.push_back(first.window);
            firstClick.push_back(first.click);
            firstPage.push_back(first.page);
            laterPage.push_back(later.page);
            firstCpu.push_back(first.pageCpu);
            laterCpu.push_back(later.pageCpu);
            firstFaults.push_back(first.pageFaults);
            laterFaults.push_back(later.pageFaults);
        }
        std::printf("app_start_bench: %s, median of %d runs\n", qPrintable(QFileInfo(book).fileName()), runs);
        std::printf("  process start to the main window's first paint %6.0f ms, to the click on the book's tile %6.0f ms\n",
                    median(firstWindow), median(firstClick));
        bool ok = report("process start to the book's painted page", firstPage, kPageBarMs);
        std::printf("    of which the UI thread's processor time %6.0f ms (%.0f page faults)\n", median(firstCpu),
                    median(firstFaults));
        ok &= report("  the same, the book opened before", laterPage, kPageBarMs);
        std::printf("    of which the UI thread's processor time %6.0f ms (%.0f page faults)\n", median(laterCpu),
                    median(laterFaults));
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
        if (!runProbe({"--prepare-user", home.path(), QString::number(user.uid), QString::fromStdString(user.token),
                       QString::fromStdString(user.phone)})) {
            std::printf("the signed-in user cannot be put into a home\n");
            return 1;
        }
        const QStringList arguments{"--child", root, QString::number(kBooks)};
        const Times cold = startOnce(home.path(), arguments);
        const Times warm = startOnce(home.path(), arguments);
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
