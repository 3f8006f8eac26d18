// Whole books through the parse entry: the core's own handlers prepare the
// content files and end in the pipeline.
#include "core/foundation/model/Book.h"
#include "core/foundation/model/BookModel.h"
#include "core/foundation/model/Position.h"
#include "core/parse/entry/BookDataService.h"
#include "core/parse/entry/BookStructService.h"
#include "core/parse/host/BookParserFinishedData.h"
#include "core/parse/host/ParseResult.h"
#include "core/parse/txt/TxtService.h"
#include "tests/support/Corpus.h"
#include "tests/support/FakeClientService.h"
#include "tests/support/SourceFiles.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include "tests/support/SourceFiles.h"

namespace fs = std::filesystem;

namespace {

std::string templatePath()
{
    return SourceFiles::xhtmlTemplate();
}

// Twelve chapters of mixed Chinese and Latin lines.
std::string novelText()
{
    // The loop below gives chapters of different lengths: chapter 1 has 40 + 7 * 1 = 47 lines,
    // chapter 4 has 68 and chapter 5 drops back to 40. Page counts per chapter therefore differ,
    // and a page number taken from the wrong chapter is less likely to pass unnoticed.
    std::string text;
    for (int chapter = 1; chapter <= 12; ++chapter) {
        text += "第" + std::to_string(chapter) + "章 远行\n";
        for (int line = 0; line < 40 + 7 * (chapter % 5); ++line) {
            text += "他走了很远的路，路上看见许多山和河。The road went on for line " + std::to_string(line) + ".\n";
        }
    }
    return text;
}

// Every table-of-contents entry names a parsed page, in reading order.
void expectTheCatalogResolves(Book& book)
{
    // The ASSERT lines here leave only this helper. A test that calls it runs on after such a
    // failure, though it is still marked as failed.
    BookParserFinishedData data(&book);
    const std::vector<Catalog*>* entries = data.getCatalogList();
    ASSERT_NE(entries, nullptr);
    ASSERT_FALSE(entries->empty());
    // Page numbers count from 1, so 0 lies below any valid first entry. Equal numbers are accepted
    // further down, because two short entries may begin on the same page.
    int previous = 0;
    for (const Catalog* entry : *entries) {
        const std::unique_ptr<PageIndexHandle> page = data.getPageIndexByHtmlFileName(entry->link);
        ASSERT_NE(page, nullptr) << entry->link;
        const int number = data.getPageIndex(page.get());
        EXPECT_GE(number, previous) << entry->link;
        EXPECT_GE(number, 1) << entry->link;
        previous = number;
    }
    EXPECT_GT(data.getTotalPageCount(), 0);
}

// Holds what a parse of the novel needs for as long as a test runs. The constructor fills the book
// and makes the cache folder before it builds the client, which is handed both.
class TxtBook {
public:
    TxtBook()
    {
        book.bookId = "pipeline-txt";
        book.path = folder.write("books/novel.txt", novelText());
        fs::create_directories(folder.file("cache"));
        client = std::make_unique<FakeClientService>(book, folder.file("cache"));
    }
    // The model is looked up by the book's address, so it is cleared in the destructor body, while
    // the book member still exists.
    ~TxtBook() { BookModel::clearBookModel(&book); }

    TempDir folder;
    Book book;
    std::unique_ptr<FakeClientService> client;
    std::string information;
};

} // namespace

TEST(BookParsePipelineTest, ATxtBookParsesThroughTheEntryAndLoadsItsCacheWhenOpenedAgain)
{
    TxtBook txt;
    {
        // This facade lives in its own scope, so it is closed, cleared and destroyed before the
        // second one is made for the same book and client.
        BookDataService facade(&txt.book, templatePath(), txt.client.get(), false);
        ASSERT_EQ(facade.parse(0, true, Mac, &txt.information), ParseResult::Success) << txt.information;
        EXPECT_EQ(txt.client->asynchronousCalls(), 0);
        ASSERT_EQ(txt.client->finishAllCalls().size(), 1u);
        expectTheCatalogResolves(txt.book);
        // One entry for each of the twelve chapter headings that novelText writes.
        EXPECT_EQ(BookParserFinishedData(&txt.book).getCatalogList()->size(), 12u);
        facade.setClose(true);
        facade.clear();
    }
    // The first open wrote both data files (its two halves); the next writes neither.
    const std::string dataA = txt.client->getDataPath("a_");
    const std::string dataB = txt.client->getDataPath("b_");
    for (const std::string& data : {dataA, dataB}) {
        // With the times an hour in the past, a rewrite shows even where the file system keeps
        // coarse timestamps.
        fs::last_write_time(data, fs::file_time_type::clock::now() - std::chrono::hours(1));
    }
    // Read back from the file, not reused from the value set above, because the file system may
    // round what it stores.
    const auto written = fs::last_write_time(dataA);
    const auto writtenB = fs::last_write_time(dataB);

    BookDataService facade(&txt.book, templatePath(), txt.client.get(), false);
    // Block 6 counts from 0, so this is a place inside the seventh chapter, in its paragraph 2.
    const long long chapter7 = Position::makeStaticNumber(6, 2, 0);
    ASSERT_EQ(facade.parse(chapter7, true, Mac, &txt.information), ParseResult::Success) << txt.information;
    // The client is the same one as in the first open, so its counts add up: 0 calls from the
    // start at block 0, then 1 from this start further in. The finished parts likewise number two,
    // and index 1 is this open's.
    EXPECT_EQ(txt.client->asynchronousCalls(), 1);
    ASSERT_EQ(txt.client->finishPartCalls().size(), 2u);
    EXPECT_EQ(txt.client->finishPartCalls()[1].handle.blockIndex, 6);
    EXPECT_EQ(fs::last_write_time(dataA), written) << "the block data comes from the cache";
    EXPECT_EQ(fs::last_write_time(dataB), writtenB) << "the block data comes from the cache";
    expectTheCatalogResolves(txt.book);
}

TEST(BookParsePipelineTest, OnlyACancelMadeBeforeTheParseBeganIsDropped)
{
    TxtBook txt;
    BookDataService facade(&txt.book, templatePath(), txt.client.get(), false);
    facade.cancel();
    EXPECT_EQ(facade.parse(0, true, Mac, &txt.information), ParseResult::Success) << txt.information;

    // The host cancels while the handler still prepares the book.
    struct CancellingHandler final : AbstractBookStructHandler {
        // Wraps a real TxtService built from the same context, so apart from the cancel the book
        // is prepared as usual.
        CancellingHandler(BookDataService& facade, const BookStructService::HandlerContext& c)
            : facade(facade), txt(c.book, c.templatePath, c.client, c.platformType, c.information, c.debug)
        {
        }
        bool init() override
        {
            // By now parse() is running, so unlike the cancel at the top of the test this one has
            // to count. The preparation still goes on and returns its own result, which leaves it
            // to the entry to notice the cancel.
            facade.cancel();
            return txt.init();
        }
        int readModel(long long position, bool firstOpen) override { return txt.readModel(position, firstOpen); }
        void cancelReadModel() override {}
        bool readMetainfo() override { return true; }
        std::string coverImage() override { return std::string(); }
        void clear() override { txt.clear(); }

        BookDataService& facade;
        TxtService txt;
    };
    BookStructService::registerHandlerFactory(Book::TxtType, [&facade](const BookStructService::HandlerContext& c) {
        return std::make_unique<CancellingHandler>(facade, c);
    });
    const int code = facade.parse(0, false, Mac, &txt.information);
    // The registered lambda refers to this test's local facade, so its registration ends as soon
    // as the parse is over.
    BookStructService::registerHandlerFactory(Book::TxtType, nullptr);
    EXPECT_EQ(code, ParseResult::Cancelled);
    EXPECT_EQ(txt.client->finishAllCalls().size(), 1u) << "only the first parse finished";
}

class RealEpubTest : public testing::TestWithParam<const char*> {};

TEST_P(RealEpubTest, ParsesFromItsStartAndFromAMiddleChapter)
{
    const std::string path = Corpus::book(GetParam());
    // An empty path means the corpus lacks this book, and the test is skipped, not failed.
    if (path.empty()) {
        GTEST_SKIP() << GetParam() << " is not available";
    }
    int pages = 0;
    for (const int startBlock : {0, 20}) {
        // Each start gets its own cache folder and book, so the second pass has to parse from
        // block 20 itself and cannot load what the first one saved.
        TempDir cache;
        Book book;
        book.bookId = "pipeline-live-manual";
        book.path = path;
        FakeClientService client(book, cache.path());
        BookDataService facade(&book, "", &client, false);
        std::string information;
        ASSERT_EQ(facade.parse(Position::makeStaticNumber(startBlock, 0, 0), true, Mac, &information),
                  ParseResult::Success)
            << information;
        EXPECT_EQ(client.asynchronousCalls(), startBlock == 0 ? 0 : 1);
        ASSERT_EQ(client.finishPartCalls().size(), 1u);
        EXPECT_EQ(client.finishPartCalls()[0].handle.blockIndex, startBlock);
        EXPECT_EQ(client.finishPartCalls()[0].handle.pageIndex, 0);
        expectTheCatalogResolves(book);
        const int total = BookParserFinishedData(&book).getTotalPageCount();
        // In the first pass pages is still 0 and there is nothing to compare with. The second pass
        // must reach the same total.
        EXPECT_TRUE(pages == 0 || total == pages) << "the layout does not depend on the start";
        pages = total;
        facade.clear();
    }
}

INSTANTIATE_TEST_SUITE_P(LiveManual, RealEpubTest, testing::Values("live-manual-en.epub", "live-manual-de.epub"));
