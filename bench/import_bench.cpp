// A signed-in user's import of a large batch into an empty library, against
// the stand-in server in this process (127.0.0.1): 1,000 distinct EPUBs (the
// corpus books, each made distinct by its own zip comment) and 200 TXT books,
// half of them GBK, which the import converts to UTF-8. Prints, against their
// bars, the books imported per second from the job's start to its finish
// signal on the UI thread (hash, copy, re-encoding, metadata, cover, the one
// batch request, the table and caches; bar 50 books/s), the UI thread's
// longest stall meanwhile, as the worst lateness of a 10 ms timer (bar 50
// ms), and the requests the import sent (bar: one batch request).
//
//     import_bench [-n EPUBS] [-t TXTS]

#include "app/foundation/config/AppPaths.h"
#include "app/foundation/record/FileEntity.h"
#include "bench/BenchMachine.h"
#include "bench/LibraryBenchSupport.h"
#include "library/cache/FileUIService.h"
#include "library/import/FileAddService.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QThreadPool>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* verdict(bool pass) { return pass ? "PASS" : "FAIL"; }

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The zip archive with its end record's comment set to comment: the same
// book in other bytes. Empty when no end record is found.
QByteArray withComment(const QByteArray& zip, const QByteArray& comment) {
    const int end = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0 || end + 22 > zip.size()) return {};
    QByteArray out = zip.left(end + 20);
    out.append(char(comment.size() & 0xff)).append(char(comment.size() >> 8));
    return out + comment;
}

}  // namespace

int main(int argc, char** argv) {
    int epubs = 1000;
    int txts = 200;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-n") == 0) epubs = std::max(0, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "-t") == 0) txts = std::max(0, std::atoi(argv[++i]));
    }
    const char* corpusVariable = std::getenv("LUMENARY_CORPUS");
    const QString corpus = QString::fromLocal8Bit(corpusVariable ? corpusVariable : "../shared/corpus");
    const QByteArray books[] = {readFile(corpus + "/live-manual-en.epub"), readFile(corpus + "/live-manual-de.epub")};
    const QByteArray gbk = readFile(corpus + "/tang300-gbk.txt");
    if (books[0].isEmpty() || books[1].isEmpty() || gbk.isEmpty()) {
        std::fprintf(stderr, "corpus books missing in %s (set LUMENARY_CORPUS)\n", qPrintable(corpus));
        return 1;
    }
    QTemporaryDir folder;
    if (!folder.isValid()) return 1;
    // The application settings (the server's address) live under HOME.
    qputenv("HOME", folder.path().toUtf8());
    QCoreApplication app(argc, argv);

    // The files to import, outside the library.
    const QString sources = folder.filePath(QStringLiteral("sources"));
    QDir().mkpath(sources);
    QStringList paths;
    for (int i = 0; i < epubs; ++i) {
        const QByteArray bytes = withComment(books[i % 2], "bench copy " + QByteArray::number(i));
        const QString path = sources + QStringLiteral("/book-%1.epub").arg(i);
        if (bytes.isEmpty() || !writeFile(path, bytes)) return 1;
        paths << path;
    }
    QTextCodec* gbkCodec = QTextCodec::codecForName("GBK");
    const QString poems = gbkCodec->toUnicode(gbk);
    for (int i = 0; i < txts; ++i) {
        const QString text = poems + QStringLiteral("\n第%1本\n").arg(i);
        const QByteArray bytes = i % 2 == 0 ? gbkCodec->fromUnicode(text) : text.toUtf8();
        const QString path = sources + QStringLiteral("/poems-%1.txt").arg(i);
        if (!writeFile(path, bytes)) return 1;
        paths << path;
    }

    BenchLibrary bench(folder.path());
    AppPaths::setFilePath(QStringLiteral("reader/bp/"));
    AppPaths::setThumbnailPath(QStringLiteral("reader/btp/"));
    QDir(folder.path()).mkpath(AppPaths::filePath());
    QDir(folder.path()).mkpath(AppPaths::thumbnailPath());
    const User& signedIn = bench.signedIn;
    standin::StandInServer& server = bench.server;

    QList<FileEntity*> entities;
    FileUIService::makeBooks(paths, &entities, signedIn.userId);
    server.clearRequestLog();

    bool finished = false;
    int added = 0;
    QString message;
    QElapsedTimer total;
    StallMeter stalls;
    auto* job = new FileAddService(signedIn.userId, signedIn.userToken,
                                   int(server.defaultCategory(bench.seeded.uid)), &entities, nullptr, false);
    QPointer<FileAddService> alive(job);
    QObject::connect(job, &FileAddService::addBookFinish, &app, [&](QList<FileEntity*>* list, QObject*, QString text) {
        added = list->size();
        message = text;
        delete list;
        finished = true;
    });
    QObject::connect(job, &FileAddService::addBookFail, &app, [&](QObject*, QString text) {
        message = text;
        finished = true;
    });
    total.start();
    stalls.start();
    QThreadPool::globalInstance()->start(job);
    while (!finished) app.processEvents(QEventLoop::WaitForMoreEvents);
    const double seconds = double(total.nsecsElapsed()) / 1e9;
    stalls.stop();
    // The job goes after its reply, on this thread.
    waitFor([&] { return alive.isNull(); });
    qDeleteAll(entities);

    const int wanted = epubs + txts;
    if (added != wanted) {
        std::fprintf(stderr, "imported %d of %d books: %s\n", added, wanted, qPrintable(message));
        return 1;
    }
    const auto log = server.requestLog();
    const bool oneBatch = log.size() == 1 && log[0].path == "/api/book/v1/add/batch";
    const double rate = wanted / seconds;
    const double late = stalls.worstMs();
    printMachineSpeed();
    std::printf("import of %d EPUBs and %d TXT books (half GBK) for a signed-in user\n", epubs, txts);
    std::printf("  books per second, start to finish signal  %8.1f      bar >= 50     %s\n", rate, verdict(rate >= 50));
    std::printf("  UI thread stalled at most (10 ms timer)   %8.1f ms   bar <= 50 ms  %s\n", late, verdict(late <= 50));
    std::printf("  requests sent                             %8d      bar 1 batch   %s\n", int(log.size()),
                verdict(oneBatch));
    return rate >= 50 && late <= 50 && oneBatch ? 0 : 1;
}
