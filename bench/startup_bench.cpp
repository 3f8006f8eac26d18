// The start-up job from run() to initFinish, on a fresh HOME per run: once on
// an empty HOME (the first start after installation) and once on a HOME whose
// book table holds 5,000 rows with absolute paths to relocate (the first start
// after an upgrade from the old layout). The font database is read once before
// the runs, as the main window has done by the time the job starts.
#include "app/foundation/config/AppConfigService.h"
#include "app/foundation/record/FileEntity.h"
#include "bench/BenchMachine.h"
#include "bench/BenchVerdicts.h"
#include "hub/AppService.h"
#include "library/db/BookBatch.h"
#include "library/db/BookDatabase.h"
#include "shell/main/AppInitService.h"
#include "shell/main/AppServiceBuilder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QTemporaryDir>
#include <QThreadPool>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {
constexpr int kRows = 5000;

void seedRows(const QString& home) {
    const QString config = home + "/.lumenary/";
    BookDatabase books;
    books.init();
    std::vector<std::unique_ptr<FileEntity>> entities;
    BookBatch batch;
    for (int i = 0; i < kRows; ++i) {
        auto entity = std::make_unique<FileEntity>();
        entity->bookId = i;
        entity->userId = QString::number(1 + i % 3);
        entity->bookName = QStringLiteral("book %1").arg(i);
        entity->bookPath = config + QStringLiteral("reader/bp//%1.epub").arg(i);
        entity->coverPath = config + QStringLiteral("reader/btp//%1.png").arg(i);
        batch.saved.append(entity.get());
        entities.push_back(std::move(entity));
    }
    if (!books.applyBatch(batch)) std::fprintf(stderr, "seeding failed\n");
}

// Milliseconds from the job's start to its initFinish.
double timeStartUp(bool withRows) {
    QTemporaryDir home;
    setenv("HOME", home.path().toLocal8Bit().constData(), 1);
    AppServiceBuilder builder;
    if (withRows) seedRows(home.path());
    auto* job = new AppInitService(builder.appService());
    QElapsedTimer timer;
    qint64 elapsedNs = -1;
    QObject::connect(job, &AppInitService::initFinish, [&] { elapsedNs = timer.nsecsElapsed(); });
    QThreadPool* pool = builder.appService()->getQThreadPool();
    timer.start();
    pool->start(job);
    pool->waitForDone();
    return elapsedNs / 1e6;
}

// One empty-HOME start step by step, on this thread: where the time goes.
void breakdown() {
    QTemporaryDir home;
    setenv("HOME", home.path().toLocal8Bit().constData(), 1);
    AppServiceBuilder builder;
    AppService* service = builder.appService();
    AppInitService job(service);
    job.setAutoDelete(false);
    QElapsedTimer timer;
    timer.start();
    auto lap = [&timer](const char* step) { std::printf("  %-30s %7.1f ms\n", step, timer.nsecsElapsed() / 1e6); timer.restart(); };
    job.initDataBase();
    lap("tables");
    service->getAppConfigService()->init();
    lap("settings and folders");
    job.initTypeFace();
    lap("font list");
}

void report(BenchVerdicts& verdict, const char* name, bool withRows, int runs, double bar) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) times.push_back(timeStartUp(withRows));
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    std::printf("%-36s median %7.1f ms  max %7.1f ms  bar %5.0f ms  %s\n", name, median, times.back(), bar,
                verdict(median <= bar && times.back() <= bar));
}
}  // namespace

int main(int argc, char** argv) {
    int runs = 5;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "-r") runs = std::max(1, std::atoi(argv[i + 1]));
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QFontDatabase().families();
    printMachineSpeed();
    std::printf("start-up job, run() to initFinish, %d runs each\n", runs);
    BenchVerdicts verdict;
    report(verdict, "empty HOME", false, runs, 200);
    report(verdict, "5,000 stored rows to relocate", true, runs, 500);
    std::printf("one empty-HOME start, step by step:\n");
    breakdown();
    return verdict.exitCode();
}
