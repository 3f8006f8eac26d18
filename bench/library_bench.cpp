// The library's tables and caches at a large shelf: loading one user's 5,000
// rows into the caches (on a worker, installed on the UI thread), and merging
// 1,000 server records into the book table in one transaction, beside the same
// 1,000 written one connection per row. Each figure is the median of RUNS runs
// (5 by default; the per-row comparison runs once), printed against its bar.
//
//     library_bench [-r RUNS]

#include "app/foundation/config/AppPaths.h"
#include "app/foundation/record/Category.h"
#include "app/foundation/record/FileEntity.h"
#include "bench/BenchMachine.h"
#include "library/cache/DataService.h"
#include "library/cache/FileUIService.h"
#include "library/cache/LibraryData.h"
#include "library/db/BookBatch.h"
#include "library/db/BookDatabase.h"
#include "library/db/BookTaskDatabase.h"
#include "library/db/CategoryDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Builds a throwaway database in a temporary folder, then times a load, a batched merge and a
// row-by-row merge against it, in that order. Each timed section is a lambda that medianMs calls
// and that returns its own milliseconds, so set-up inside the lambda can stay outside the timer.
// The sections share the one database and a rising time stamp, so each merge works on what the
// runs before it left. The exit code depends on the load and the batched merge alone.
constexpr int kShelfRows = 5000;
constexpr int kCategories = 40;
// The printed labels spell out 5,000 and 1,000 as text, so a change to these counts needs the
// labels changed too.
constexpr int kMergedRecords = 1000;
const QString kUser = QStringLiteral("1001");

// Calls run one after another on the calling thread, so a lambda may carry state from one run to
// the next. Needs runs >= 1, since an empty list has no middle; for an even count the upper middle
// is taken, e.g. the third smallest of 4.
double medianMs(int runs, const std::function<double()>& run) {
    std::vector<double> figures;
    for (int i = 0; i < runs; ++i) figures.push_back(run());
    std::sort(figures.begin(), figures.end());
    return figures[figures.size() / 2];
}

double elapsedMs(const QElapsedTimer& timer) { return static_cast<double>(timer.nsecsElapsed()) / 1e6; }

// A record as a book sync or an import reply gives it.
std::unique_ptr<FileEntity> record(int bookId, qint64 times, const QString& name) {
    auto entity = std::make_unique<FileEntity>();
    entity->userId = kUser;
    entity->bookId = bookId;
    entity->categoryId = bookId % kCategories;
    entity->bookName = name;
    // The id as 32 hex digits padded with zeros, so each id has its own file name: 255 ends in
    // "ff" after 30 zeros.
    entity->bookPath = QStringLiteral("reader/bp//%1.epub").arg(bookId, 32, 16, QLatin1Char('0'));
    entity->md5FileName = QStringLiteral("%1.epub").arg(bookId, 32, 16, QLatin1Char('0'));
    entity->author = QStringLiteral("Author %1").arg(bookId % 97);
    entity->source = QStringLiteral("MAC");
    entity->bookType = 5;
    entity->isUpLoad = 1;
    entity->isDownLoad = bookId % 2;
    entity->times = times;
    return entity;
}

std::vector<std::unique_ptr<FileEntity>> records(int first, int count, qint64 times, const QString& prefix) {
    std::vector<std::unique_ptr<FileEntity>> list;
    // Adding the id gives every record of the list a different time.
    for (int id = first; id < first + count; ++id) list.push_back(record(id, times + id, prefix + QString::number(id)));
    return list;
}

// The list only borrows: the vector must outlive it and any batch it is put in.
QList<FileEntity*> pointers(const std::vector<std::unique_ptr<FileEntity>>& list) {
    QList<FileEntity*> result;
    for (const auto& entity : list) result.append(entity.get());
    return result;
}

// A bar of 0 marks a figure shown for information, without a verdict. A time equal to its bar
// passes.
void printFigure(const char* what, double ms, double bar) {
    if (bar > 0)
        std::printf("%-64s %8.1f ms   bar %5.0f ms   %s\n", what, ms, bar, ms <= bar ? "PASS" : "FAIL");
    else
        std::printf("%-64s %8.1f ms\n", what, ms);
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 5;
    // The bound i + 1 < argc leaves out a trailing -r without a value; text that is no number
    // becomes 0 and is raised to 1 run.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-r") == 0) runs = std::max(1, std::atoi(argv[++i]));

    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    if (!folder.isValid()) return 1;
    // The init calls below take no path, so the location has to be set before them.
    AppPaths::setDatabaseFilePath(folder.filePath(QStringLiteral("data")));
    AppPaths::setBasePath(folder.path() + QLatin1Char('/'));
    BookDatabase().init();
    CategoryDatabase().init();
    BookTaskDatabase().init();

    // The shelf: 5,000 rows of one user in 40 categories, among the rows of another.
    {
        QList<Category*> categories;
        for (int id = 0; id < kCategories; ++id) {
            auto* category = new Category();
            category->userId = kUser;
            category->categoryId = id;
            // Ids 0 to 7 are top categories and the other 32 hang below them, four each: 8, 16, 24
            // and 32 under 0.
            category->parentId = id < 8 ? Category::topCategoryId : id % 8;
            category->categoryName = id == 0 ? Category::defaultCategoryName : QStringLiteral("Category %1").arg(id);
            categories.append(category);
        }
        CategoryDatabase().saveCategories(categories);
        qDeleteAll(categories);
        const auto shelf = records(0, kShelfRows, 1700000000000, QStringLiteral("Book "));
        BookBatch batch;
        batch.saved = pointers(shelf);
        auto other = records(0, 1000, 1700000000000, QStringLiteral("Other "));
        // The same book ids 0 to 999 under a second user, so a load that ignored the user would
        // yield 6,000 rows and fail the size check below.
        for (auto& entity : other) entity->userId = QStringLiteral("2002");
        batch.saved.append(pointers(other));
        if (!BookDatabase().applyBatch(batch)) {
            std::fprintf(stderr, "could not write the shelf\n");
            return 1;
        }
    }

    printMachineSpeed();
    std::printf("library_bench: %d rows of one user in %d categories, %d runs per figure\n\n", kShelfRows,
                kCategories, runs);

    double loadOnly = 0;
    const double load = medianMs(runs, [&] {
        QElapsedTimer timer;
        timer.start();
        std::unique_ptr<LibraryData> data;
        std::thread worker([&data] { data = DataService::loadUserData(kUser); });
        // The join makes the worker's write to data visible here before it is read, and ends the
        // part counted as loadOnly.
        worker.join();
        loadOnly = elapsedMs(timer);
        DataService::install(std::move(data));
        // Taken before the size check, so the check is not part of the figure.
        const double total = elapsedMs(timer);
        if (FileUIService::FileEBookList->size() != kShelfRows) std::fprintf(stderr, "load lost rows\n");
        return total;
    });
    printFigure("load 5,000 rows on a worker and install them in the caches", load, 100);
    printFigure("  of which the read on the worker (last run)", loadOnly, 0);

    // Half of the records are books the shelf knows (updated), half are new.
    qint64 generation = 1800000000000;
    const double merge = medianMs(runs, [&] {
        // The step is far larger than the ids added to it, so every record of a run is newer than
        // those of earlier runs and of the shelf.
        generation += 10000000;
        // Ids 4500 to 5499: the shelf was written with 0 to 4999, so the first 500 overlap it.
        // Built before the timer starts, to time the database work alone.
        const auto merged = records(kShelfRows - kMergedRecords / 2, kMergedRecords, generation, QStringLiteral("Merged "));
        BookBatch batch;
        batch.saved = pointers(merged);
        QElapsedTimer timer;
        timer.start();
        if (!BookDatabase().applyBatch(batch)) std::fprintf(stderr, "merge failed\n");
        return elapsedMs(timer);
    });
    printFigure("merge 1,000 server records in one transaction", merge, 200);

    // One run: each row's own commit waits for the disk, tens of seconds in all.
    const double perRow = medianMs(1, [&] {
        generation += 10000000;
        const auto merged = records(kShelfRows - kMergedRecords / 2, kMergedRecords, generation, QStringLiteral("Row "));
        QElapsedTimer timer;
        timer.start();
        for (const auto& entity : merged) BookDatabase().saveBookByUserId(entity.get(), entity->userId);
        return elapsedMs(timer);
    });
    printFigure("the same 1,000 records, one connection per row (for comparison)", perRow, 0);

    DataService::clearBook();
    DataService::clearCategory();
    // These limits repeat the bars given to printFigure above; change both together, or the
    // printed verdict and the exit code will disagree.
    return load <= 100 && merge <= 200 ? 0 : 1;
}
