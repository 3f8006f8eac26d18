// Opens the books built to hurt a reader (tests/core/parse/robustness/
// CostlyBooks.h) at the sizes their costs are quoted at, and prints for each
// the time of a first open from block 0 (the import reader's metadata and
// cover read for the package case), its peak resident memory, the bytes of
// block data and chapter files it wrote, and its result; then, for a second
// open cancelled from another thread 50 ms after its start, how long the open
// took to return after the cancel.
//
//   hostile_bench [DIVISOR [CASE...]]     (DIVISOR 1: the full sizes)
//
// Each open runs in a child process of its own, so peak memory is that open's.

#include "bench/BenchMachine.h"
#include "bench/BenchSupport.h"
#include "core/foundation/model/Book.h"
#include "core/foundation/model/Position.h"
#include "core/parse/entry/BookDataService.h"
#include "core/parse/entry/BookMetaDataService.h"
#include "tests/core/parse/robustness/CostlyBooks.h"
#include "tests/support/FakeClientService.h"
#include "tests/support/TempDir.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace {

struct Figures {
    int result = -1;
    double totalMs = 0;
    long long writtenBytes = 0;
    long peakKiB = 0;
    // Time from the cancel to the return; -1 when the open ended first.
    double cancelLatencyMs = -1;
    char information[160] = {};
};

long long folderBytes(const std::string& folder)
{
    long long total = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
        if (entry.is_regular_file(error)) {
            total += static_cast<long long>(entry.file_size(error));
        }
    }
    return total;
}

using Clock = std::chrono::steady_clock;

// Calls cancel from a thread of its own at a time after start, unless the
// open has ended by then.
class Canceller {
public:
    Canceller(Clock::time_point at, std::function<void()> cancel)
        : thread([this, at, cancel = std::move(cancel)] {
              std::unique_lock<std::mutex> lock(mutex);
              if (!ended.wait_until(lock, at, [this] { return finished; })) {
                  cancelledAt = Clock::now();
                  cancel();
              }
          })
    {
    }
    // The time from the cancel to now; -1 when there was none.
    double finish()
    {
        const Clock::time_point end = Clock::now();
        {
            std::lock_guard<std::mutex> lock(mutex);
            finished = true;
        }
        ended.notify_all();
        thread.join();
        return cancelledAt == Clock::time_point() ? -1
                                                  : std::chrono::duration<double, std::milli>(end - cancelledAt).count();
    }

private:
    std::mutex mutex;
    std::condition_variable ended;
    bool finished = false;
    Clock::time_point cancelledAt;
    std::thread thread;
};

Figures openBook(const std::string& path, const std::string& cacheFolder, bool viaImport, bool cancelled)
{
    Book book;
    book.bookId = "1";
    book.path = path;
    Figures figures;
    std::string information;
    const auto start = Clock::now();
    const auto cancelAt = cancelled ? start + std::chrono::milliseconds(50) : Clock::time_point::max();
    if (viaImport) {
        book.bookType = BookDataService::getBookType(path);
        BookMetaDataService service(&book);
        Canceller canceller(cancelAt, [&service] { service.cancel(); });
        service.open();
        figures.result = service.getBookInfo();
        service.getBookCoverPath();
        figures.cancelLatencyMs = canceller.finish();
        service.close();
    } else {
        FakeClientService client(book, cacheFolder);
        setBenchArea(client.area());
        BookDataService service(&book, LUMENARY_TEMPLATE, &client, false);
        Canceller canceller(cancelAt, [&service] { service.cancel(); });
        figures.result = service.parse(Position::makeStaticNumber(0, 0, 0), true, Mac, &information);
        figures.cancelLatencyMs = canceller.finish();
        service.clear();
    }
    figures.totalMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    figures.writtenBytes = folderBytes(cacheFolder);
    std::strncpy(figures.information, information.c_str(), sizeof figures.information - 1);
    return figures;
}

Figures measure(const std::string& path, bool viaImport, bool cancelled)
{
    Figures figures;
    long peakKiB = 0;
    const bool finished = runInChild(
        [&] {
            TempDir cache;
            return openBook(path, cache.path(), viaImport, cancelled);
        },
        figures, peakKiB);
    if (!finished) {
        std::fprintf(stderr, "the open of %s did not finish\n", path.c_str());
        return Figures();
    }
    figures.peakKiB = peakKiB;
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    const std::size_t divisor = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1;
    printMachineSpeed();
    TempDir books;
    for (const hostile::CostlyBook& costly : hostile::costlyBooks(divisor == 0 ? 1 : divisor)) {
        bool wanted = argc <= 2;
        for (int i = 2; i < argc; ++i) {
            wanted = wanted || costly.name == argv[i];
        }
        if (!wanted) {
            continue;
        }
        const std::string bytes = costly.make();
        const std::string path = books.write(costly.name + "." + costly.extension, bytes);
        const Figures figures = measure(path, costly.viaImport, false);
        const Figures cancelled = measure(path, costly.viaImport, true);
        std::printf("%-20s %9.1f KiB file  %9.1f ms  peak %7.1f MiB  wrote %8.1f MiB  result %4d  "
                    "cancel answered in %6.1f ms (result %4d)  %s\n",
                    costly.name.c_str(), bytes.size() / 1024.0, figures.totalMs, figures.peakKiB / 1024.0,
                    figures.writtenBytes / 1048576.0, figures.result, cancelled.cancelLatencyMs, cancelled.result,
                    figures.information);
        std::fflush(stdout);
    }
    return 0;
}
