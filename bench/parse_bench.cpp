// Opens books end to end with a deterministic host and prints, for a first
// open (no parse cache) and a second open (cache present), with the reader's
// start in block 0 and in the middle block: time to the first page
// (finishPart), total parse time, page count and peak resident memory.
//
//   parse_bench BOOK.epub|BOOK.txt ...     (TXT books must be UTF-8)
//
// Each open runs in a child process of its own, so peak memory is that open's.
// After each pair, the second open's share of the first: a second open loads
// the saved layout instead of paginating again.

#include "bench/BenchSupport.h"
#include "core/foundation/model/Book.h"
#include "core/foundation/model/Position.h"
#include "core/parse/entry/BookDataService.h"
#include "core/parse/entry/BookParserFinishedData.h"
#include "tests/support/FakeClientService.h"
#include "tests/support/TempDir.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace {

struct Figures {
    int result = -1;
    int blocks = 0;
    int pages = 0;
    double firstPageMs = -1;
    double totalMs = 0;
    long peakKiB = 0;
};

// One open of the book in this process, as a reading window does it.
Figures openBook(const std::string& path, const std::string& cacheFolder, int startBlock)
{
    Book book;
    book.bookId = "1";
    book.path = path;
    FakeClientService client(book, cacheFolder);
    setBenchArea(client.area());

    BookDataService service(&book, LUMENARY_TEMPLATE, &client, false);
    std::string information;
    const auto start = std::chrono::steady_clock::now();
    Figures figures;
    figures.result = service.parse(Position::makeStaticNumber(startBlock, 0, 0), true, Mac, &information);
    const auto end = std::chrono::steady_clock::now();
    auto ms = [&](std::chrono::steady_clock::time_point at) {
        return std::chrono::duration<double, std::milli>(at - start).count();
    };
    figures.totalMs = ms(end);
    const auto parts = client.finishPartCalls();
    if (!parts.empty()) {
        figures.firstPageMs = ms(parts.front().time);
    }
    BookParserFinishedData data(&book);
    figures.blocks = data.getBlockCount();
    figures.pages = data.getTotalPageCount();
    if (figures.result != 0) {
        std::fprintf(stderr, "parse of %s returned %d: %s\n", path.c_str(), figures.result, information.c_str());
    }
    service.clear();
    return figures;
}

// Runs one open in a child process and returns its figures with its peak memory.
Figures measure(const std::string& path, const std::string& cacheFolder, int startBlock)
{
    Figures figures;
    long peakKiB = 0;
    if (!runInChild([&] { return openBook(path, cacheFolder, startBlock); }, figures, peakKiB)) {
        std::fprintf(stderr, "the open of %s did not finish\n", path.c_str());
        return Figures();
    }
    figures.peakKiB = peakKiB;
    return figures;
}

void print(const char* label, const Figures& figures)
{
    std::printf("  %-28s first page %8.1f ms   total %8.1f ms   pages %6d   peak %6.1f MiB   result %d\n", label,
                figures.firstPageMs, figures.totalMs, figures.pages, figures.peakKiB / 1024.0, figures.result);
}

// The second open's total and first-page time as shares of the first open's.
void printSecondOpenShare(const Figures& first, const Figures& second)
{
    const auto share = [](double part, double whole) { return whole > 0 && part >= 0 ? part / whole : -1.0; };
    std::printf("  %-28s total %5.2f   first page %5.2f\n", "second/first", share(second.totalMs, first.totalMs),
                share(second.firstPageMs, first.firstPageMs));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s BOOK...\n", argv[0]);
        return 2;
    }
    for (int i = 1; i < argc; ++i) {
        const std::string path = argv[i];
        TempDir cache;
        const Figures first = measure(path, cache.path(), 0);
        const int middle = first.blocks / 2;
        std::printf("%s: %d blocks, middle block %d\n", path.c_str(), first.blocks, middle);
        print("first open, block 0", first);
        const Figures second = measure(path, cache.path(), 0);
        print("second open, block 0", second);
        printSecondOpenShare(first, second);
        TempDir fresh;
        const Figures firstMiddle = measure(path, fresh.path(), middle);
        print("first open, middle block", firstMiddle);
        const Figures secondMiddle = measure(path, fresh.path(), middle);
        print("second open, middle block", secondMiddle);
        printSecondOpenShare(firstMiddle, secondMiddle);
    }
    return 0;
}
