// Opens books end to end with a deterministic host and prints, for a first
// open (no parse cache) and a second open (cache and saved layout present), with the reader's
// start in block 0 and in the middle block: time to the first page
// (finishPart), total parse time, page count and peak resident memory. Then
// the floor: the time to inflate and XML-parse the same book's content files
// with no handlers, and how many times that a first open from block 0 takes.
//
//   parse_bench [-r RUNS] [-t THREADS] BOOK.epub|BOOK.txt ...     (TXT books must be UTF-8)
//
// Each open runs in a child process of its own, so peak memory is that open's.
// The children are forked from a process that has opened two small generated
// books already, so the one-time costs of a process (binding library calls,
// first-use tables) fall on no figure: a reader pays them once a session.
// The floor's runs share one child, which opens the book a few times first; each
// floor is followed by one more first open of the book into an empty cache
// folder: that first open and the floor are measured in one process as warm,
// as a reader opens a book after others in a session.
// Every figure is the median of RUNS runs (5 unless given). THREADS caps the
// parse threads of an open from block 0 (1: one pass; by default the cores).
// After each pair, the second open's share of the first: a second open loads
// the saved layout instead of paginating again.

#include "bench/BenchMachine.h"
#include "bench/BenchSupport.h"
#include "core/foundation/io/FSManager.h"
#include "core/foundation/io/FileService.h"
#include "core/foundation/model/Book.h"
#include "core/foundation/model/BookModel.h"
#include "core/foundation/model/Position.h"
#include "core/foundation/xml/XMLParser.h"
#include "core/foundation/zip/ZipArchiveFile.h"
#include "core/foundation/zip/ZipEntryCache.h"
#include "core/parse/entry/BookDataService.h"
#include "core/parse/host/BookParserFinishedData.h"
#include "core/parse/pipeline/BookParseWorkService.h"
#include "tests/support/FakeClientService.h"
#include "tests/support/MixedBook.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Figures {
    int result = -1;
    int blocks = 0;
    int pages = 0;
    double firstPageMs = -1;
    double totalMs = 0;
    long peakKiB = 0;
};

Book benchBook(const std::string& path)
{
    Book book;
    book.bookId = "1";
    book.path = path;
    return book;
}

// The book, host and parse entry of an open, as a reading window has them.
struct BookOpen {
    BookOpen(const std::string& path, const std::string& cacheFolder)
        : book(benchBook(path)), client(book, cacheFolder), service(&book, LUMENARY_TEMPLATE, &client, false)
    {
        setBenchArea(client.area());
    }

    Book book;
    FakeClientService client;
    BookDataService service;
};

// One open of the book in this process, as a reading window does it.
Figures openBook(const std::string& path, const std::string& cacheFolder, int startBlock)
{
    BookOpen open(path, cacheFolder);
    Book& book = open.book;
    FakeClientService& client = open.client;
    BookDataService& service = open.service;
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

int runs = 5;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

// Runs one open in a child process and returns its figures with its peak memory.
Figures measureOnce(const std::string& path, const std::string& cacheFolder, int startBlock)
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

// The same open runs times over, each in a child process; times and memory are
// medians. Every run finds the cache as the first left it: a first open's
// cache folder is emptied before each run.
Figures measure(const std::string& path, const std::string& cacheFolder, int startBlock, bool firstOpen)
{
    std::vector<double> firstPage, total, peak;
    Figures figures;
    for (int run = 0; run < runs; ++run) {
        if (firstOpen) {
            for (const auto& entry : std::filesystem::directory_iterator(cacheFolder)) {
                std::filesystem::remove_all(entry.path());
            }
        }
        figures = measureOnce(path, cacheFolder, startBlock);
        firstPage.push_back(figures.firstPageMs);
        total.push_back(figures.totalMs);
        peak.push_back(static_cast<double>(figures.peakKiB));
    }
    figures.firstPageMs = median(firstPage);
    figures.totalMs = median(total);
    figures.peakKiB = static_cast<long>(median(peak));
    return figures;
}

// The book's content files as full paths, from an open of the book in a
// scratch cache folder (TXT chapters are converted there and stay for the
// floor).
std::vector<std::string> contentFiles(const std::string& path, const std::string& cacheFolder)
{
    BookOpen open(path, cacheFolder);
    Book& book = open.book;
    BookDataService& service = open.service;
    std::string information;
    std::vector<std::string> files;
    if (service.parse(0, true, Mac, &information) != 0) {
        return files;
    }
    // EPUB names are relative to the archive's root (a spine entry naming no
    // entry gives an empty block, read by neither); converted TXT chapters are
    // full paths.
    const std::string archiveRoot = path + FSManager::Instance()->fileNameDelimiter();
    for (const std::string& name : *BookModel::getBookModel(&book)->getHtmlFileNames()) {
        if (book.bookType != Book::EpubType) {
            files.push_back(name);
        } else if (FileService(archiveRoot + name).exists()) {
            files.push_back(archiveRoot + name);
        }
    }
    service.clear();
    return files;
}

struct Floor {
    int files = 0;
    double ms = -1;
    // A first open from block 0 in the process that measured the floor.
    double firstPageMs = -1;
    double firstOpenMs = -1;
};

// The floor of an open: every content file inflated and XML-parsed in order
// by one parser without handlers, nothing styled, laid out or written. The
// archive's entry table is built and the archive opened before the clock
// starts. Then, in the same process and as warm, a first open of the book
// into an empty cache folder, its entry table read again.
Floor measureFloorOnce(const std::string& path, const std::vector<std::string>& files)
{
    Floor result;
    const bool epub = BookDataService::getBookType(path) == Book::EpubType;
    {
        // Read as an open reads them: through one opened archive file whose
        // entry table is built already.
        std::shared_ptr<ZipArchiveFile> archive;
        if (epub) {
            archive = ZipEntryCache::getZipEntryCache(path)->archiveFile();
        }
        XMLParser parser;
        const auto start = std::chrono::steady_clock::now();
        for (const std::string& file : files) {
            parser.readDocument(FileService(file));
        }
        result.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        result.files = static_cast<int>(files.size());
    }
    if (epub) {
        ZipEntryCache::deleteZipEntryCache(path);
    }
    TempDir fresh;
    const Figures open = openBook(path, fresh.path(), 0);
    result.firstPageMs = open.firstPageMs;
    result.firstOpenMs = open.totalMs;
    return result;
}

// The floor and the same-process first open run in one child process, after
// opens of the book there, as a reader opens a book after others in a
// session. All runs share that child: its first writes to each page it
// shares with its parent copy the page, which no reader's session pays and
// which here costs more than a small book's open, so only the opens before
// the runs pay them. There are WarmOpens of them: the first leaves the
// threads the book is worth waiting in the pool, and each of those first
// parses into a new stack and heap, as a session's first books do.
constexpr int WarmOpens = 4;

Floor measureFloor(const std::string& path)
{
    Floor floor;
    long peakKiB = 0;
    const bool done = runInChild(
        [&] {
            Floor result;
            TempDir scratch;
            const std::vector<std::string> files = contentFiles(path, scratch.path());
            if (files.empty()) {
                return result;
            }
            for (int open = 1; open < WarmOpens; ++open) {
                TempDir fresh;
                openBook(path, fresh.path(), 0);
            }
            std::vector<double> times, firstPages, firstOpens;
            for (int run = 0; run < runs; ++run) {
                result = measureFloorOnce(path, files);
                times.push_back(result.ms);
                firstPages.push_back(result.firstPageMs);
                firstOpens.push_back(result.firstOpenMs);
            }
            result.ms = median(times);
            result.firstPageMs = median(firstPages);
            result.firstOpenMs = median(firstOpens);
            return result;
        },
        floor, peakKiB);
    return done ? floor : Floor();
}

void print(const char* label, const Figures& figures)
{
    std::printf("  %-28s first page %8.1f ms   total %8.1f ms   pages %6d   peak %6.1f MiB   result %d\n", label,
                figures.firstPageMs, figures.totalMs, figures.pages, figures.peakKiB / 1024.0, figures.result);
}

void printFloor(const Floor& floor, const Figures& first)
{
    const auto ratio = [&floor](double ms) { return floor.ms > 0 ? ms / floor.ms : 0.0; };
    std::printf("  %-28s %8.1f ms for %d content files   first open / floor %.2f\n", "floor (inflate + XML)",
                floor.ms, floor.files, ratio(first.totalMs));
    std::printf("  %-28s first page %8.1f ms   total %8.1f ms   first open / floor %.2f\n",
                "same process, first open", floor.firstPageMs, floor.firstOpenMs, ratio(floor.firstOpenMs));
}

// The second open's total and first-page time as shares of the first open's.
void printSecondOpenShare(const Figures& first, const Figures& second)
{
    const auto share = [](double part, double whole) { return whole > 0 && part >= 0 ? part / whole : -1.0; };
    std::printf("  %-28s total %5.2f   first page %5.2f\n", "second/first", share(second.totalMs, first.totalMs),
                share(second.firstPageMs, first.firstPageMs));
}

// Opens a generated EPUB and a small TXT book once in this process, each with a
// cache folder of its own that goes with it.
void warmUp()
{
    TempDir scratch;
    const std::string txt = scratch.path() + "/warm-up.txt";
    {
        std::ofstream out(txt);
        for (int chapter = 1; chapter <= 3; ++chapter) {
            out << "第" << chapter << "章\n";
            for (int line = 0; line < 40; ++line) {
                out << "A line of the warm-up book, 一行文字。\n";
            }
        }
    }
    for (const std::string& path : {generatedEpub(scratch.path() + "/warm-up.epub"), txt}) {
        TempDir cache;
        openBook(path, cache.path(), 0);
    }
}

} // namespace

int main(int argc, char** argv)
{
    int first = 1;
    for (; first + 1 < argc && argv[first][0] == '-'; first += 2) {
        if (std::strcmp(argv[first], "-r") == 0) {
            runs = std::max(1, std::atoi(argv[first + 1]));
        } else if (std::strcmp(argv[first], "-t") == 0) {
            BookParseWorkService::setDefaultParseThreads(std::max(1, std::atoi(argv[first + 1])));
        } else {
            break;
        }
    }
    if (first >= argc || argv[first][0] == '-') {
        std::fprintf(stderr, "usage: %s [-r RUNS] [-t THREADS] BOOK...\n", argv[0]);
        return 2;
    }
    warmUp();
    printMachineSpeed();
    for (int i = first; i < argc; ++i) {
        const std::string path = argv[i];
        TempDir cache;
        const Figures firstOpen = measure(path, cache.path(), 0, true);
        const int middle = firstOpen.blocks / 2;
        std::printf("%s: %d blocks, middle block %d, medians of %d runs\n", path.c_str(), firstOpen.blocks, middle,
                    runs);
        print("first open, block 0", firstOpen);
        const Figures secondOpen = measure(path, cache.path(), 0, false);
        print("second open, block 0", secondOpen);
        printSecondOpenShare(firstOpen, secondOpen);
        TempDir fresh;
        const Figures firstMiddle = measure(path, fresh.path(), middle, true);
        print("first open, middle block", firstMiddle);
        const Figures secondMiddle = measure(path, fresh.path(), middle, false);
        print("second open, middle block", secondMiddle);
        printSecondOpenShare(firstMiddle, secondMiddle);
        printFloor(measureFloor(path), firstOpen);
    }
    return 0;
}
