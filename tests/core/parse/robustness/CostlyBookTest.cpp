// Small books built to cost a reader time or memory (CostlyBooks.h), at sizes
// cheap under the sanitizers: each opens, or is refused with a documented code
// and its cause, with what it records bounded; and a cancel from another
// thread stops it wherever it is, the TXT conversion and the import reader
// included. The benchmark bench/hostile_bench opens the same books at full size.
#include "core/foundation/model/Book.h"
#include "core/foundation/model/BookModel.h"
#include "core/parse/entry/BookDataService.h"
#include "core/parse/entry/BookMetaDataService.h"
#include "core/parse/host/BookParserFinishedData.h"
#include "core/parse/host/ParseResult.h"
#include "core/parse/txt/TxtService.h"
#include "tests/core/parse/robustness/CostlyBooks.h"
#include "tests/core/parse/robustness/ParseWatchdog.h"
#include "tests/support/FakeClientService.h"
#include "tests/support/SourceFiles.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include "tests/support/SourceFiles.h"

namespace fs = std::filesystem;
using namespace hostile;

namespace {

std::string templatePath()
{
    return SourceFiles::xhtmlTemplate();
}

struct Opened {
    int code = -1;
    std::string information;
    int blocks = 0;
    int pages = 0;
    std::size_t catalog = 0;
    // Bytes of block data and chapter files the open left in its cache folder.
    std::uintmax_t written = 0;
};

std::uintmax_t folderBytes(const std::string& folder)
{
    std::uintmax_t total = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        total += entry.is_regular_file() ? entry.file_size() : 0;
    }
    return total;
}

// Calls cancel over and over from a thread of its own until stopped: the
// cancel lands wherever the work is by then.
class Canceller {
public:
    explicit Canceller(std::function<void()> cancel)
        : thread([this, cancel = std::move(cancel)] {
              while (!stopped.load()) {
                  cancel();
                  std::this_thread::sleep_for(std::chrono::microseconds(200));
              }
          })
    {
    }
    ~Canceller()
    {
        stopped.store(true);
        thread.join();
    }

private:
    std::atomic<bool> stopped{false};
    std::thread thread;
};

class CostlyBookTest : public ::testing::Test {
protected:
    Opened open(const std::string& name, const std::string& extension, const std::string& bytes,
                bool cancelled = false)
    {
        const std::string path = folder.write("books/" + name + "." + extension, bytes);
        const std::string cache = folder.file("cache-" + name);
        fs::create_directories(cache);
        Book book;
        book.bookId = "costly-" + name;
        book.path = path;
        FakeClientService client(book, cache);
        BookDataService facade(&book, templatePath(), &client, false);
        Opened opened;
        watchdog.arm(name, [&facade] { facade.cancel(); });
        {
            std::unique_ptr<Canceller> canceller;
            if (cancelled) {
                canceller = std::make_unique<Canceller>([&facade] { facade.cancel(); });
            }
            opened.code = facade.parse(0, true, Mac, &opened.information);
        }
        watchdog.disarm();
        BookParserFinishedData data(&book);
        opened.blocks = data.getBlockCount();
        opened.pages = data.getTotalPageCount();
        if (const std::vector<Catalog*>* catalog = data.getCatalogList()) {
            opened.catalog = catalog->size();
        }
        facade.clear();
        opened.written = folderBytes(cache);
        return opened;
    }

    // The import reader's metadata read; -1 or 0.
    int import(const std::string& name, const std::string& bytes, bool cancelled, std::string* title = nullptr)
    {
        Book book;
        book.path = folder.write("books/" + name + ".epub", bytes);
        book.bookType = Book::EpubType;
        BookMetaDataService service(&book);
        int code = -1;
        watchdog.arm(name + " import", [&service] { service.cancel(); });
        {
            std::unique_ptr<Canceller> canceller;
            if (cancelled) {
                canceller = std::make_unique<Canceller>([&service] { service.cancel(); });
            }
            service.open();
            code = service.getBookInfo();
            service.getBookCoverPath();
        }
        watchdog.disarm();
        service.close();
        if (title) {
            *title = book.title;
        }
        return code;
    }

    TempDir folder;
    ParseWatchdog watchdog{std::chrono::seconds(60), std::chrono::seconds(60)};
};

TEST_F(CostlyBookTest, OneHugeTokenOpens)
{
    for (const auto& [name, bytes] : {std::pair{"comment", hugeCommentChapter(2u << 20)},
                                      std::pair{"style-attribute", hugeStyleAttribute(50000)}}) {
        const Opened opened = open(name, "epub", bytes);
        EXPECT_EQ(ParseResult::Success, opened.code) << name << ": " << opened.information;
        EXPECT_GE(opened.pages, 1) << name;
    }
    std::string title;
    EXPECT_EQ(0, import("package-comment", hugeCommentPackage(2u << 20), false, &title));
    EXPECT_EQ("Costly", title);
}

TEST_F(CostlyBookTest, ManyStyleElementsOpen)
{
    const Opened opened = open("styles", "epub", manyStyleElements(3000, 300));
    EXPECT_EQ(ParseResult::Success, opened.code) << opened.information;
}

TEST_F(CostlyBookTest, DeepNestingIsCutShortLikeAnXmlError)
{
    const Opened opened = open("deep", "epub", deepNesting(50000));
    EXPECT_EQ(ParseResult::Success, opened.code) << opened.information;
    EXPECT_NE(std::string::npos, opened.information.find("cut short")) << opened.information;
    EXPECT_GE(opened.pages, 1);
}

TEST_F(CostlyBookTest, WideRowsAndLongItemsOpen)
{
    for (const auto& [name, bytes] : {std::pair{"row", wideTableRow(20000)}, std::pair{"item", longListItem(20000)}}) {
        const Opened opened = open(name, "epub", bytes);
        EXPECT_EQ(ParseResult::Success, opened.code) << name << ": " << opened.information;
    }
}

TEST_F(CostlyBookTest, SpinesThatMultiplyTheWorkAreRefusedUpFront)
{
    for (const auto& [name, bytes] : {std::pair{"spine-repeats", repeatedSpine(10000, 2048)},
                                      std::pair{"spine-big-chapter", repeatedSpine(200, 100000)}}) {
        const Opened opened = open(name, "epub", bytes);
        EXPECT_EQ(ParseResult::BlockFailed, opened.code) << name;
        EXPECT_NE(std::string::npos, opened.information.find("too large to parse"))
            << name << ": " << opened.information;
        // Refused before a block is written.
        EXPECT_LT(opened.written, 64u * 1024u) << name;
    }
}

TEST_F(CostlyBookTest, EntriesSharingTheirDataAreLeftOut)
{
    const Opened opened = open("shared", "epub", sharedEntryData(40, 20000));
    EXPECT_EQ(ParseResult::Success, opened.code) << opened.information;
    // Every spine entry keeps its block; the refused copies are empty and
    // write nothing, so only the one real chapter is parsed.
    EXPECT_EQ(40, opened.blocks);
    EXPECT_LT(opened.written, 1u << 20);
    EXPECT_NE(std::string::npos, opened.information.find("naming no file")) << opened.information;
}

TEST_F(CostlyBookTest, TxtOfHeadingsMakesABoundedNumberOfChapters)
{
    const Opened opened = open("headings", "txt", headingsOnlyTxt(60000));
    EXPECT_EQ(ParseResult::Success, opened.code) << opened.information;
    EXPECT_GE(opened.catalog, 1u);
    EXPECT_LE(opened.catalog, TxtService::MaxChapters + 1);
    EXPECT_EQ(static_cast<int>(opened.catalog), opened.blocks);
}

// A cancel stops each of them wherever it lands: in the tokenizer between two
// pieces of one token, in a recorded item, in the TXT conversion, in the
// import reader. A hang would show as the watchdog's failure.
TEST_F(CostlyBookTest, CancelFromAnotherThreadStopsEveryCase)
{
    const struct {
        const char* name;
        const char* extension;
        std::string bytes;
    } cases[] = {
        {"comment", "epub", hugeCommentChapter(12u << 20)},
        {"item", "epub", longListItem(200000)},
        {"row", "epub", wideTableRow(200000)},
        {"styles", "epub", manyStyleElements(20000, 2000)},
        {"txt", "txt", headingsOnlyTxt(2u << 20)},
    };
    for (const auto& test : cases) {
        const Opened opened = open(test.name, test.extension, test.bytes, true);
        EXPECT_EQ(ParseResult::Cancelled, opened.code) << test.name << ": " << opened.information;
    }
    EXPECT_EQ(-1, import("package-comment", hugeCommentPackage(16u << 20), true));
}

} // namespace
