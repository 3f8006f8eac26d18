// Opens the books built to hurt a reader (tests/core/parse/robustness/
// CostlyBooks.h) at the sizes their costs are quoted at, and prints for each
// the time of a first open from block 0 (the import reader's metadata and
// cover read for the package case), its peak resident memory, the bytes of
// block data and chapter files it wrote, and its result.
//
//   hostile_bench [DIVISOR [CASE...]]     (DIVISOR 1: the full sizes)
//
// Each open runs in a child process of its own, so peak memory is that open's.

#include "bench/BenchSupport.h"
#include "core/foundation/model/Book.h"
#include "core/foundation/model/Position.h"
#include "core/parse/entry/BookDataService.h"
#include "core/parse/entry/DefaultBookHandlers.h"
#include "core/parse/meta/BookMetaDataService.h"
#include "tests/core/parse/robustness/CostlyBooks.h"
#include "tests/support/FakeClientService.h"
#include "tests/support/TempDir.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

struct Figures {
    int result = -1;
    double totalMs = 0;
    long long writtenBytes = 0;
    long peakKiB = 0;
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

Figures openBook(const std::string& path, const std::string& cacheFolder, bool viaImport)
{
    Book book;
    book.bookId = "1";
    book.path = path;
    Figures figures;
    std::string information;
    const auto start = std::chrono::steady_clock::now();
    if (viaImport) {
        book.bookType = BookDataService::getBookType(path);
        BookMetaDataService service(&book);
        service.open();
        figures.result = service.getBookInfo();
        service.getBookCoverPath();
        service.close();
    } else {
        FakeClientService client(book, cacheFolder);
        setBenchArea(client.area());
        BookDataService service(&book, LUMENARY_TEMPLATE, &client, false);
        figures.result = service.parse(Position::makeStaticNumber(0, 0, 0), true, Mac, &information);
        service.clear();
    }
    figures.totalMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    figures.writtenBytes = folderBytes(cacheFolder);
    std::strncpy(figures.information, information.c_str(), sizeof figures.information - 1);
    return figures;
}

Figures measure(const std::string& path, bool viaImport)
{
    Figures figures;
    long peakKiB = 0;
    const bool finished = runInChild(
        [&] {
            TempDir cache;
            return openBook(path, cache.path(), viaImport);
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
    DefaultBookHandlers::install();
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
        const Figures figures = measure(path, costly.viaImport);
        std::printf("%-20s %9.1f KiB file  %9.1f ms  peak %7.1f MiB  wrote %8.1f MiB  result %4d  %s\n",
                    costly.name.c_str(), bytes.size() / 1024.0, figures.totalMs, figures.peakKiB / 1024.0,
                    figures.writtenBytes / 1048576.0, figures.result, figures.information);
        std::fflush(stdout);
    }
    return 0;
}
