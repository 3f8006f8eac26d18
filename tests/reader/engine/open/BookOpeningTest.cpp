// Books opened end to end through the engine's core adapters: the real parse
// of the reading core, the Qt file system and logger, measuring in the
// reading font, and a window that records what the parse reports.
#include "core/foundation/model/Book.h"
#include "core/foundation/model/Position.h"
#include "core/parse/host/ParseResult.h"
#include "reader/engine/config/ConfigCoreService.h"
#include "reader/engine/local/ReaderInitService.h"
#include "reader/engine/open/BookParserService.h"
#include "reader/engine/open/ReaderClientService.h"
#include "reader/engine/parse/QTBookParseFinishData.h"
#include "tests/reader/engine/support/ChapterBook.h"
#include "tests/reader/engine/support/CorpusBook.h"
#include "tests/reader/engine/support/FakeReadService.h"
#include "tests/reader/engine/support/ParseReportReadArea.h"
#include "tests/support/Corpus.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZipFixture.h"
#include "tests/support/qt/MessageCapture.h"
#include "tests/support/qt/TestDatabase.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <memory>
#include <set>

namespace fs = std::filesystem;

namespace {

// One book opened as the reading window opens it, with the parse-cache folder
// in a temporary folder.
class OpenedBook {
public:
    // Wires the facade to the settings and the area before reopen, which hands the client pointers
    // to the book and the facade. The cache folder is the caller's, so a test can look into it.
    OpenedBook(const std::string& path, const std::string& bookId, const std::string& cacheFolder)
        : cacheFolder(cacheFolder)
    {
        // The window makes the folder of a TXT book's chapters before it parses.
        QDir().mkpath(ReaderClientService::txtChapterFolder(QString::fromStdString(cacheFolder), path));
        book.bookId = bookId;
        book.path = path;
        settings.setReaderAreaSize(QSize(1000, 800));
        facade.config = &settings;
        facade.readArea = &area;
        reopen();
    }
    // Empties the model while the book, the facade and the client still exist, since members are
    // destroyed only after this body.
    ~OpenedBook() { parser->clear(); }

    // Returns a ParseResult code and leaves the parser's message in information, which the tests
    // print when a parse fails. Position 0 is the start of the book; other positions come from
    // Position::makeStaticNumber.
    int parse(long long position, bool firstOpen)
    {
        return parser->readModelNative(position, firstOpen, &information);
    }
    // The window closed and opened the book again: the model leaves memory,
    // the files stay.
    void reopen()
    {
        // The first call comes from the constructor, when there is no parser yet. Later the old
        // parser has to go before the client it points to is replaced.
        if (parser) parser->clear();
        parser.reset();
        client = std::make_unique<ReaderClientService>(&book, &facade, cacheFolder);
        parser = std::make_unique<BookParserService>(&book, xhtmlTemplatePath(), client.get(), false);
    }

    // Turns forward from the page and checks that each page of the book comes
    // once, in order, up to the last; returns how many pages it saw.
    int walkForward(PageIndexHandle page)
    {
        // The page is a copy, because getNextPage moves it in place and the caller's handle must
        // stay where it was.
        QTBookParseFinishData results(&book);
        const int total = results.getTotalPageCount();
        std::set<std::pair<int, int>> seen;
        int first = results.getPageIndex(&page);
        int count = 0;
        // The count bounds the walk if turning never ends. With 3 pages, getNextPage is asked
        // after the third and should refuse; if it does not, a fourth page is counted, the loop
        // stops, and the check below fails with 4 against 3.
        do {
            EXPECT_TRUE(seen.insert({page.blockIndex, page.pageIndex}).second)
                << "page " << page.blockIndex << "/" << page.pageIndex << " came twice";
            EXPECT_EQ(results.getPageIndex(&page), first + count);
            ++count;
        } while (count <= total && results.getNextPage(&page));
        // Pages are numbered from 1.
        EXPECT_EQ(first + count - 1, total) << "the turn stopped before the last page";
        // Equals the total only when the walk began on page 1: from page 3 of 7 it returns 5, and
        // 3 + 5 - 1 is still 7.
        return count;
    }

    std::string cacheFolder;
    TestDatabase database;
    Book book;
    ConfigCoreService settings{"7", "42", nullptr};
    // Outlives every reopen, so its reports add up over all the parses of one test.
    ParseReportReadArea area;
    FakeReadService facade;
    // Client and parser come after the book, the settings and the facade, and the parser after the
    // client, so that each is destroyed before what it points to.
    std::unique_ptr<ReaderClientService> client;
    std::unique_ptr<BookParserService> parser;
    std::string information;
};

class BookOpeningTest : public ::testing::Test {
protected:
    // Opening a book needs the core's file system and log hooks, which are process-wide, so once
    // for the suite is enough. The corpus suite does the same, as either may be run alone.
    static void SetUpTestSuite() { ReaderInitService::initReaderObject(); }

    // A new folder for each test, so the first parse of a book finds no cache from another test.
    TempDir folder;
    MessageCapture log;
};

TEST_F(BookOpeningTest, AGeneratedBookOpensPagesThroughAndReusesItsCache)
{
    OpenedBook opened(chapterEpub(folder.file("three.epub")), "open-three", folder.file("cache"));
    ASSERT_EQ(opened.parse(0, true), ParseResult::Success) << opened.information;
    EXPECT_TRUE(opened.parser->getParseFinish());

    // A part is reported once the page to show is ready, and the end of the whole parse
    // separately. An opening from the start gives one of each.
    const auto parts = opened.area.finishParts();
    ASSERT_EQ(parts.size(), 1u);
    ASSERT_NE(parts[0].handle, nullptr);
    EXPECT_EQ(parts[0].handle->blockIndex, 0);
    EXPECT_EQ(parts[0].handle->pageIndex, 0);
    EXPECT_EQ(opened.area.finishAlls(), (std::vector<bool>{true}));

    QTBookParseFinishData results(&opened.book);
    EXPECT_EQ(results.getBlockCount(), 3);
    EXPECT_GT(results.getTotalPageCount(), 6) << "each chapter fills pages";
    // The handle's block and page indexes count from 0, the page number from 1, so handle 0/0 is
    // page 1.
    EXPECT_EQ(results.getPageIndex(parts[0].handle), 1);
    EXPECT_EQ(opened.walkForward(*parts[0].handle), results.getTotalPageCount());
    ASSERT_NE(results.getCatalog(), nullptr);

    const std::string cacheFile = opened.client->getBookParseResultCachePath();
    const std::string dataFile = opened.client->getDataPath("a_");
    ASSERT_TRUE(fs::exists(cacheFile));
    ASSERT_TRUE(fs::exists(dataFile));
    EXPECT_EQ(fs::path(cacheFile).parent_path(), fs::path(folder.file("cache")));

    // The second open reads the cache and writes no block data.
    const auto old = fs::last_write_time(dataFile) - std::chrono::hours(1);
    // Dating the file an hour back makes any rewrite visible, even where the file system keeps
    // coarse times and both opens fall within one tick.
    fs::last_write_time(dataFile, old);
    // Read before reopen, which clears the model that the results are taken from.
    const int pages = results.getTotalPageCount();
    opened.reopen();
    ASSERT_EQ(opened.parse(0, false), ParseResult::Success) << opened.information;
    EXPECT_EQ(fs::last_write_time(dataFile), old);
    EXPECT_EQ(QTBookParseFinishData(&opened.book).getTotalPageCount(), pages);
    // One report from each open, as the area kept the first.
    EXPECT_EQ(opened.area.finishParts().size(), 2u);
    EXPECT_EQ(opened.area.finishAlls().size(), 2u);
}

TEST_F(BookOpeningTest, ACloseBeforeTheParseParsesNothing)
{
    OpenedBook opened(chapterEpub(folder.file("closed.epub")), "open-closed", folder.file("cache"));
    // The close is set before the parse begins, so not even the first part may be reported and no
    // cache file may appear.
    opened.parser->setClose(true);
    // Nothing was parsed, so the core reports a cancelled run rather than success.
    EXPECT_EQ(opened.parse(0, true), ParseResult::Cancelled);
    EXPECT_TRUE(opened.area.finishParts().empty());
    EXPECT_TRUE(opened.area.finishAlls().empty());
    EXPECT_FALSE(fs::exists(opened.client->getBookParseResultCachePath()));

    // Lifting the close is enough: the same parser then parses the book without being rebuilt.
    opened.parser->setClose(false);
    EXPECT_EQ(opened.parse(0, true), ParseResult::Success) << opened.information;
    EXPECT_EQ(opened.area.finishParts().size(), 1u);
}

TEST_F(BookOpeningTest, ACancelDuringTheParseStopsItAndTheNextOpenSucceeds)
{
    // Twelve chapters leave work to cancel once the first part has been reported.
    OpenedBook opened(chapterEpub(folder.file("long.epub"), 12), "open-cancel", folder.file("cache"));
    // The window's cancel arrives while the later chapters are still parsed.
    opened.area.onFinishPart = [&opened](PageIndexHandle*) { opened.parser->cancel(); };
    // The cancel is called from inside the parse, by the report of the first part. That report
    // therefore stands, while the final one and the cache file must be absent.
    EXPECT_EQ(opened.parse(0, true), ParseResult::Cancelled);
    EXPECT_EQ(opened.area.finishParts().size(), 1u);
    EXPECT_TRUE(opened.area.finishAlls().empty());
    EXPECT_FALSE(fs::exists(opened.client->getBookParseResultCachePath())) << "no cache of half a book";

    // Left in place, the hook would cancel the second parse as well.
    opened.area.onFinishPart = nullptr;
    opened.reopen();
    ASSERT_EQ(opened.parse(0, true), ParseResult::Success) << opened.information;
    // Only the second parse is in this list, because the cancelled one added nothing to it.
    EXPECT_EQ(opened.area.finishAlls(), (std::vector<bool>{true}));
}

TEST_F(BookOpeningTest, BooksThatCannotBeReadGiveTheirCodes)
{
    const std::string chapter = "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><p>x</p></body></html>";
    // The archive has a chapter but no META-INF/container.xml, the entry through which an EPUB
    // names its package, so nothing leads to the chapter.
    ZipFixture noContainer;
    noContainer.stored("mimetype", "application/epub+zip").deflated("OEBPS/c0.xhtml", chapter);
    // A container that is missing and a file that is no archive at all share one code. The .mobi
    // and .pdf books give another, so a caller can tell the two kinds of failure apart.
    const struct {
        std::string path;
        int code;
    } cases[] = {
        {noContainer.writeTo(folder.file("nopackage.epub")), ParseResult::NoPackage},
        {folder.write("text.epub", "not an archive"), ParseResult::NoPackage},
        {folder.write("book.mobi", "whatever"), ParseResult::InitError},
        {folder.write("book.pdf", "%PDF-1.4"), ParseResult::InitError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Built anew for each case, so the reports found empty below are those of this book alone.
        OpenedBook opened(c.path, "open-failing", folder.file("cache"));
        EXPECT_EQ(opened.parse(0, true), c.code) << opened.information;
        EXPECT_FALSE(opened.information.empty());
        EXPECT_TRUE(opened.area.finishParts().empty());
        EXPECT_TRUE(opened.area.finishAlls().empty());
    }
}

// The parameter is the file name of a corpus book. The test is skipped, not failed, on a machine
// that lacks the book.
class CorpusOpeningTest : public ::testing::TestWithParam<const char*> {
protected:
    static void SetUpTestSuite() { ReaderInitService::initReaderObject(); }

    TempDir folder;
    MessageCapture log;
};

TEST_P(CorpusOpeningTest, OpensFromTheStartAndFromTheMiddleChapter)
{
    const std::string given = Corpus::book(GetParam());
    if (given.empty()) GTEST_SKIP() << GetParam() << " is not available";
    const std::string path = utf8Book(given, folder);
    ASSERT_FALSE(path.empty());
    OpenedBook opened(path, std::string("open-corpus-") + GetParam(), folder.file("cache"));
    ASSERT_EQ(opened.parse(0, true), ParseResult::Success) << opened.information;
    ASSERT_EQ(opened.area.finishParts().size(), 1u);
    EXPECT_EQ(opened.area.finishAlls(), (std::vector<bool>{true}));
    QTBookParseFinishData results(&opened.book);
    // At least 3 blocks are needed to have a chapter on both sides of the middle: 3 / 2 gives
    // block 1, between 0 and 2.
    ASSERT_GT(results.getBlockCount(), 2);
    EXPECT_EQ(opened.walkForward(*opened.area.finishParts()[0].handle), results.getTotalPageCount());

    // From the middle chapter the core parses forward and backward at once,
    // both measuring through the Qt side.
    const int middle = results.getBlockCount() / 2;
    // Kept for the last check, since reopen drops the model: the total must not depend on where
    // the parse began.
    const int pages = results.getTotalPageCount();
    opened.reopen();
    ASSERT_EQ(opened.parse(Position::makeStaticNumber(middle, 0, 0), true), ParseResult::Success)
        << opened.information;
    const auto parts = opened.area.finishParts();
    // The first entry is left from the opening at the start; the second is the one made here.
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_GE(parts[1].handle->blockIndex, middle);
    Position shown;
    // Turns the handle into a position and back to a block index, which must agree with the
    // handle.
    QTBookParseFinishData(&opened.book).getPositionByPageIndex(parts[1].handle, &shown);
    EXPECT_EQ(shown.getBlockIndex(), parts[1].handle->blockIndex);
    EXPECT_EQ(QTBookParseFinishData(&opened.book).getTotalPageCount(), pages);
}

INSTANTIATE_TEST_SUITE_P(Books, CorpusOpeningTest,
                         ::testing::Values("live-manual-en.epub", "live-manual-de.epub", "tang300-gbk.txt"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names. The loop stops at the first dot and replaces the rest, so
                             // live-manual-en.epub becomes live_manual_en. Books that differ only
                             // after the dot would clash.
                             std::string name;
                             for (const char* c = info.param; *c && *c != '.'; ++c) {
                                 // The cast is needed because isalnum is undefined for negative
                                 // values, which a plain char can hold.
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             }
                             return name;
                         });

}  // namespace
