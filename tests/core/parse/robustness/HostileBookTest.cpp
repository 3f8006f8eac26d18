// Damaged and hostile books through the parse entry and the import reader.
// Seed books (generated EPUBs and TXTs, and the corpus EPUB when present) are
// mutated with fixed seeds: cut zips, flipped and forged header bytes,
// mangled XML, hostile style sheets and tables of contents, references that
// try to leave the book, odd images, broken text files. Every variant, opened
// from its first block and from a middle block, must end within a time bound
// with a documented result code: on success with the reader's page and
// finishAll reported and at least one block, on failure with its cause in the
// information text. It must lay out the same from either block, give the same
// answer when opened again with its parse cache, survive the import reader,
// and leave the sanitizers quiet.
#include "core/foundation/io/FSManager.h"
#include "core/foundation/model/Book.h"
#include "core/foundation/model/BookModel.h"
#include "core/foundation/model/Catalog.h"
#include "core/foundation/model/Position.h"
#include "core/parse/entry/BookDataService.h"
#include "core/parse/entry/BookMetaDataService.h"
#include "core/parse/host/BookParserFinishedData.h"
#include "core/parse/host/ParseResult.h"
#include "tests/core/parse/robustness/HostileBooks.h"
#include "tests/core/parse/robustness/ParseWatchdog.h"
#include "tests/support/Corpus.h"
#include "tests/support/FakeClientService.h"
#include "tests/support/SourceFiles.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>
#include "tests/support/SourceFiles.h"

namespace fs = std::filesystem;
using namespace hostile;

namespace {

// A parse of a small book takes milliseconds even under the sanitizers; the
// bound only tells a hang from a slow, loaded machine (timing figures belong
// to the benchmark).
constexpr std::chrono::seconds ParseTimeBound{60};
// After a time-out and a cancel, how long the run may still take before the
// program is stopped rather than left hanging.
constexpr std::chrono::seconds CancelGrace{20};
// Far above what these books need (sanitizer shadow memory included), far
// below what believing a forged size would take.
constexpr long PeakMegabytes = 1536;

std::string templatePath()
{
    return SourceFiles::xhtmlTemplate();
}

bool isDocumentedCode(int code)
{
    return code == ParseResult::Success || code == ParseResult::InitError || code == ParseResult::NoPackage ||
           code == ParseResult::PackageUnreadable || code == ParseResult::BlockFailed || code == ParseResult::Cancelled;
}

struct Outcome {
    int code = -1;
    int pages = 0;
    int blocks = 0;
    std::string information;
};

// The peak resident size of this test program, in MiB.
long peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

class HostileBookTest : public ::testing::Test {
protected:
    // Whatever sizes a book's headers claim, memory stays near what its bytes need.
    void TearDown() override { EXPECT_LT(peakMegabytes(), PeakMegabytes); }

    // One open of the book: the host's parse, the queries a reading window
    // makes on success, then the close.
    Outcome open(Book& book, const std::string& cacheFolder, long long position, const std::string& label)
    {
        FakeClientService client(book, cacheFolder);
        BookDataService facade(&book, templatePath(), &client, false);
        Outcome outcome;
        watchdog.arm(label, [&facade] { facade.cancel(); });
        outcome.code = facade.parse(position, true, Mac, &outcome.information);
        watchdog.disarm();
        EXPECT_TRUE(isDocumentedCode(outcome.code)) << label << ": " << outcome.code << " " << outcome.information;
        EXPECT_NE(outcome.code, ParseResult::Cancelled) << label << ": nobody cancelled";
        const bool success = outcome.code == ParseResult::Success;
        EXPECT_EQ(client.finishAllCalls().size(), success ? 1u : 0u) << label;
        EXPECT_LE(client.finishPartCalls().size(), 1u) << label;
        if (const std::shared_ptr<BookModel> model = BookModel::findBookModel(&book)) {
            outcome.blocks = model->getBlockCount();
        }
        if (success) {
            // The host shows nothing before the reader's page is reported.
            EXPECT_EQ(client.finishPartCalls().size(), 1u) << label;
            EXPECT_GT(outcome.blocks, 0) << label << ": an empty book passed for a parsed one";
            outcome.pages = walkResult(book, label);
        } else {
            EXPECT_FALSE(outcome.information.empty()) << label << ": a failure without its cause";
        }
        facade.clear();
        return outcome;
    }

    // What the reading engine asks of a finished parse; none of it may fail
    // on whatever the book held.
    static int walkResult(Book& book, const std::string& label)
    {
        BookParserFinishedData data(&book);
        const int pages = data.getTotalPageCount();
        EXPECT_GE(pages, 0) << label;
        PageIndexHandle handle;
        for (int number = 1; number <= pages; number += std::max(1, pages / 16)) {
            data.getPageIndexHandleByPageIndex(number, &handle);
            EXPECT_EQ(data.getPageIndex(&handle), number) << label;
            Position start;
            data.getPositionByPageIndex(&handle, &start);
            const std::unique_ptr<PageIndexHandle> back = data.getPageIndexByPosition(start.getCurrentNumber());
            EXPECT_EQ(back->blockIndex, handle.blockIndex) << label << " page " << number;
            data.getBookCatalog(&handle);
            data.getPageStyleByPageIndex(&handle);
        }
        if (const std::vector<Catalog*>* catalog = data.getCatalogList()) {
            for (const Catalog* entry : *catalog) {
                data.getPageIndexByHtmlFileName(entry->link);
            }
        }
        for (int block = 0; block < data.getBlockCount(); ++block) {
            for (int image = 0; image < 4; ++image) {
                data.getBlockIndexImagePath(block, image);
                data.getImageThumbnailSize(block, image);
            }
            data.getHttpAddressByHyperlinkId(block, 0);
            data.getPageIndexByHyperlinkId(block, 0);
        }
        return pages;
    }

    // The import reader on the same file.
    void import(const std::string& path, const std::string& label)
    {
        Book book;
        book.path = path;
        book.bookType = BookDataService::getBookType(path);
        book.title = "shelf title";
        watchdog.arm(label + " import", [] {});
        {
            BookMetaDataService service(&book);
            service.open();
            const int code = service.getBookInfo();
            EXPECT_TRUE(code == 0 || code == -1) << label << ": " << code;
            const std::string cover = service.getBookCoverPath();
            const std::string delimiter = FSManager::Instance()->fileNameDelimiter();
            const std::size_t split = cover.rfind(delimiter);
            if (split != std::string::npos) {
                std::size_t size = 0;
                service.getData(&size, cover.substr(0, split), cover.substr(split + 1));
            }
            service.close();
        }
        watchdog.disarm();
        EXPECT_FALSE(book.title.empty()) << label << ": the shelf title was lost";
    }

    // Opens the variant from its first block and from a middle block, each
    // twice: the second open finds the parse cache of the first.
    void exercise(const Variant& variant)
    {
        SCOPED_TRACE(variant.name);
        const int failuresBefore = failuresSoFar();
        TempDir folder;
        const std::string path = folder.write("books/" + variant.name + "." + variant.extension, variant.bytes);
        Book book;
        book.bookId = "hostile-" + variant.name;
        book.path = path;

        Outcome fromStart;
        for (int run = 0; run < 2; ++run) {
            const std::string cache = folder.file("cache" + std::to_string(run));
            fs::create_directories(cache);
            const int block = run == 0 ? 0 : std::max(1, fromStart.blocks / 2);
            const long long position = Position::makeStaticNumber(block, 0, 0);
            const std::string label = variant.name + (run == 0 ? " from its start" : " from a middle block");
            const Outcome first = open(book, cache, position, label);
            const Outcome second = open(book, cache, position, label + ", opened again");
            EXPECT_EQ(second.code, first.code) << label << ": " << first.information << " / " << second.information;
            EXPECT_EQ(second.pages, first.pages) << label;
            EXPECT_EQ(second.blocks, first.blocks) << label;
            if (run == 0) {
                fromStart = first;
            } else {
                // Where the reader opens the book changes nothing of its layout.
                EXPECT_EQ(first.code, fromStart.code) << label;
                EXPECT_EQ(first.pages, fromStart.pages) << label;
            }
        }
        import(path, variant.name);
        if (failuresSoFar() > failuresBefore) {
            keepForInspection(variant);
        }
    }

    void exerciseAll(const std::vector<Variant>& variants)
    {
        for (const Variant& variant : variants) {
            exercise(variant);
        }
    }

    static int failuresSoFar()
    {
        const testing::TestResult* result = testing::UnitTest::GetInstance()->current_test_info()->result();
        int failures = 0;
        for (int i = 0; i < result->total_part_count(); ++i) {
            failures += result->GetTestPartResult(i).failed() ? 1 : 0;
        }
        return failures;
    }

    // A failing variant is worth keeping for a look when the run asks for it.
    static void keepForInspection(const Variant& variant)
    {
        const char* folder = std::getenv("LUMENARY_KEEP_FAILING_BOOKS");
        if (folder == nullptr || *folder == '\0') {
            return;
        }
        std::ofstream(std::string(folder) + "/" + variant.name + "." + variant.extension, std::ios::binary)
            .write(variant.bytes.data(), static_cast<std::streamsize>(variant.bytes.size()));
    }

    ParseWatchdog watchdog{ParseTimeBound, CancelGrace};
};

TEST_F(HostileBookTest, DamagedZipContainers)
{
    const EpubFiles seed = richEpub();
    const std::string bytes = seed.zip();
    exerciseAll(truncations("zip", bytes, 4));
    exerciseAll(byteFlips("zip", bytes, 12, 11));
    exerciseAll(forgedFields("zip", bytes, 16, 12));
    exerciseAll(zipLayouts(seed));
}

TEST_F(HostileBookTest, MangledXmlDocuments)
{
    exerciseAll(mangledXml(richEpub(), 21));
}

TEST_F(HostileBookTest, HostileStyleSheetsAndTablesOfContents)
{
    const EpubFiles seed = richEpub();
    exerciseAll(hostileCss(seed));
    exerciseAll(hostileNcx(seed));
}

TEST_F(HostileBookTest, ReferencesThatLeaveTheBookOddSpinesAndImages)
{
    const EpubFiles seed = richEpub();
    exerciseAll(hostileReferences(seed));
    exerciseAll(hostileSpines(seed));
    exerciseAll(hostileImages(seed));
}

TEST_F(HostileBookTest, BrokenTextBooks)
{
    exerciseAll(hostileTxts(novelText(), 31));
    const std::string gbk = Corpus::book("tang300-gbk.txt");
    if (!gbk.empty()) {
        exercise({"txt-corpus-gbk", "txt", TempDir::read(gbk)});
    }
}

TEST_F(HostileBookTest, DamagedCorpusBook)
{
    const std::string path = Corpus::book("live-manual-en.epub");
    if (path.empty()) {
        GTEST_SKIP() << "live-manual-en.epub is not available";
    }
    const std::string bytes = TempDir::read(path);
    const ZipLayout layout(bytes);
    std::vector<Variant> variants;
    for (std::size_t cut : {bytes.size() / 2, layout.centralStart + 10}) {
        variants.push_back({"corpus-cut" + std::to_string(cut), "epub", bytes.substr(0, cut)});
    }
    variants.push_back(byteFlips("corpus", bytes, 4, 41).back());
    variants.push_back(forgedFields("corpus", bytes, 3, 42).back());
    exerciseAll(variants);
}

} // namespace
