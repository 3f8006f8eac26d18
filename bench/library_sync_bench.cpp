// A first book sync of a large shelf from the stand-in server (in this
// process, on 127.0.0.1): the server holds 5,000 books of the user (or BOOKS),
// the client's mark is 0. Prints, against their bars, the time from the job's
// start to its finish signal on the UI thread (request, reply read as it
// arrives, the table merge in one transaction and the caches), the parse and
// table merge of the same reply on their own (bar: committed within 1 s, 2 s
// beyond 5,000 books), and the UI thread's longest busy stretch meanwhile, as
// the worst lateness of a 10 ms timer (bar: 50 ms) and its processor time in
// all, with the reply's size.
// Each figure is the median of RUNS runs (3 by default), each run into an
// empty table and empty caches.
//
//     library_sync_bench [-r RUNS] [-n BOOKS]

#include "account/config/UserConfigService.h"
#include "app/foundation/config/AppPaths.h"
#include "app/foundation/http/BusinessResultListener.h"
#include "app/foundation/http/JsonListReceiver.h"
#include "app/foundation/http/JsonListResultListener.h"
#include "bench/BenchMachine.h"
#include "bench/LibraryBenchSupport.h"
#include "library/cache/DataService.h"
#include "library/cache/FileUIService.h"
#include "library/job/BookSyncMerge.h"
#include "library/job/BookSyncService.h"
#include "library/request/FileEntityService.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThreadPool>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

double ms(qint64 ns) { return static_cast<double>(ns) / 1e6; }

// The calling thread's own processor time, which other programs on the machine do not inflate.
double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double median(std::vector<double> figures) {
    std::sort(figures.begin(), figures.end());
    return figures[figures.size() / 2];
}

void emptyShelf(const QString& userId) {
    FileUIService::clear();
    DataService::clearCategory();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
        db.setDatabaseName(AppPaths::databaseFilePath());
        db.open();
        QSqlQuery(db).exec(QStringLiteral("delete from book where userId = '%1'").arg(userId));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));
}

const char* verdict(bool pass) { return pass ? "PASS" : "FAIL"; }

}  // namespace

int main(int argc, char** argv) {
    int runs = 3;
    int books = 5000;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-r") == 0) runs = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "-n") == 0) books = std::max(1, std::atoi(argv[++i]));
    }
    QTemporaryDir folder;
    if (!folder.isValid()) return 1;
    // The application settings (the server's address) live under HOME.
    qputenv("HOME", folder.path().toUtf8());
    QCoreApplication app(argc, argv);

    BenchLibrary bench(folder.path());
    for (int i = 0; i < books; ++i) {
        standin::BookSeed seed;
        seed.bookName = "Book " + std::to_string(i);
        const std::string name = QStringLiteral("%1").arg(i, 32, 16, QLatin1Char('0')).toStdString();
        seed.bookPath = "reader/bp//" + name + ".epub";
        seed.md5FileName = name + ".epub";
        seed.author = "Author " + std::to_string(i % 97);
        bench.server.createBook(bench.seeded.uid, seed);
    }
    const User& signedIn = bench.signedIn;
    UserConfigService settings;
    settings.init(signedIn.userId);

    QThreadPool pool;
    std::vector<double> totals, lateness, merges, uiCpu;
    QByteArray lastBody;
    for (int run = 0; run < runs; ++run) {
        emptyShelf(signedIn.userId);
        settings.saveBookLastTimesByUserId(0);

        bool finished = false, failed = false;
        QElapsedTimer total;
        StallMeter stalls;
        auto* job = new BookSyncService(&settings);
        QPointer<BookSyncService> alive(job);
        QObject::connect(job, &BookSyncService::syncBookFinish, &app, [&] { finished = true; });
        QObject::connect(job, &BookSyncService::syncBookFail, &app, [&](QString message) {
            std::fprintf(stderr, "sync failed: %s\n", qPrintable(message));
            failed = true;
        });
        total.start();
        const double cpuStart = threadCpuMs();
        stalls.start();
        pool.start(job);
        while (!finished && !failed) app.processEvents(QEventLoop::WaitForMoreEvents);
        const qint64 totalNs = total.nsecsElapsed();
        const double cpu = threadCpuMs() - cpuStart;
        stalls.stop();
        // The job goes after its reply, on this thread: its deletion was posted
        // from this loop level, which a nested loop would not run.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!alive.isNull()) {
            std::fprintf(stderr, "the job was not deleted after its finish\n");
            return 1;
        }
        if (failed || FileUIService::FileEBookList->size() != books) {
            std::fprintf(stderr, "the shelf holds %d of %d books\n", int(FileUIService::FileEBookList->size()), books);
            return 1;
        }
        totals.push_back(ms(totalNs));
        lateness.push_back(stalls.worstMs());
        uiCpu.push_back(cpu);
    }

    // The parse and table merge of the same reply, as the request thread runs
    // them: the reply read in the transport's chunks, then the transaction.
    QByteArray reply;
    {
        // The reply the job received, fetched once more, whole.
        bool done = false;
        struct Capture : BusinessResultListener {
            QByteArray* out;
            bool* done;
            void onSuccess(QByteArray b) override { *out = b; *done = true; }
            void onFail(int, QString) override { *done = true; }
        };
        auto* capture = new Capture();
        capture->out = &reply;
        capture->done = &done;
        FileEntityService().syncBookFromServer(signedIn.userToken, 0, 2, capture, nullptr);
        while (!done) app.processEvents(QEventLoop::AllEvents, 10);
    }
    struct Into : JsonListReceiver {
        BookSyncMerge* merge;
        void onListElement(const QJsonValue& element) override { merge->add(element.toObject()); }
    };
    struct Judged : BusinessResultListener {
        bool* ok;
        void onSuccess(QByteArray) override { *ok = true; }
    };
    constexpr int Chunk = 64 * 1024;
    for (int run = 0; run < runs; ++run) {
        emptyShelf(signedIn.userId);
        QElapsedTimer timer;
        timer.start();
        BookSyncMerge merge(signedIn.userId);
        Into into;
        into.merge = &merge;
        bool judged = false;
        auto* verdictListener = new Judged();
        verdictListener->ok = &judged;
        {
            JsonListResultListener listener(verdictListener, &into);
            for (int at = 0; at < reply.size(); at += Chunk) listener.onBodyChunk(reply.mid(at, Chunk));
            listener.onSuccess(QByteArray());
        }
        if (!judged || merge.size() != books || !merge.writeTable()) return 1;
        merges.push_back(ms(timer.nsecsElapsed()));
    }

    const double total = median(totals), late = median(lateness), merge = median(merges);
    const double mergeBar = books <= 5000 ? 1000 : 2000;
    printMachineSpeed();
    std::printf("first book sync of %d books, a reply of %.1f MiB (median of %d runs)\n", books,
                reply.size() / 1048576.0, runs);
    std::printf("  start to finish signal, caches applied   %8.1f ms   bar %4.0f ms   %s\n", total, mergeBar,
                verdict(total <= mergeBar));
    std::printf("  parse and table merge (one transaction)  %8.1f ms   bar %4.0f ms   %s\n", merge, mergeBar,
                verdict(merge <= mergeBar));
    std::printf("  UI thread busy at most (10 ms timer)     %8.1f ms   bar   50 ms   %s\n", late, verdict(late <= 50));
    std::printf("  UI thread's processor time in all        %8.1f ms\n", median(uiCpu));
    return 0;
}
