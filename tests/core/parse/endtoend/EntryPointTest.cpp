// Each entry point as the host calls it: BookDataService for a reading window,
// BookMetaDataService for an import. Nothing here registers handlers or builds
// a handler directly, so a gap in the production wiring shows.
#include "core/foundation/css/TextStyle.h"
#include "core/foundation/model/Book.h"
#include "core/foundation/model/BookModel.h"
#include "core/foundation/model/Position.h"
#include "core/parse/entry/BookDataService.h"
#include "core/parse/entry/BookMetaDataService.h"
#include "core/parse/host/BookParserFinishedData.h"
#include "core/parse/host/ParseResult.h"
#include "tests/core/parse/epub/EpubFixture.h"
#include "tests/core/parse/txt/TxtBookFixture.h"
#include "tests/support/BlockDataDecoder.h"
#include "tests/support/TestFSManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using epub::item;
using epub::itemref;

// The content of the cover entry is the id of a manifest item, not a path. It has to match the id
// "cover" given in packageWithMetadata, or the import has no cover to find this way.
const std::string Metadata =
    "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:opf=\"http://www.idpf.org/2007/opf\">"
    "<dc:title>Fresh Title</dc:title><dc:creator>An Author</dc:creator>"
    "<meta name=\"cover\" content=\"cover\"/></metadata>\n";

std::string packageWithMetadata()
{
    // The fixture's package is taken as it is and the metadata is put in front of its manifest. If
    // the manifest tag were not found, insert would throw, because npos lies past the end of the
    // string.
    std::string package = epub::package(item("c1", "Text/c1.xhtml") + item("cover", "Images/cover.png", "image/png"),
                                        itemref("c1"));
    package.insert(package.find("<manifest>"), Metadata);
    return package;
}

// One import in this process, the way the shelf does it at start-up.
bool importGivesMetadata()
{
    // The folder and the file-system hook are local because this function runs in a child process
    // outside the EntryPointTest fixture, which would otherwise supply the hook.
    const TempDir folder;
    TestFSManager manager('?');
    const std::string path = ZipFixture::epub("OEBPS/content.opf")
                                 .deflated("OEBPS/content.opf", packageWithMetadata())
                                 .deflated("OEBPS/Text/c1.xhtml", epub::chapter("one"))
                                 .stored("OEBPS/Images/cover.png", "png bytes")
                                 .writeTo(folder.file("import.epub"));
    Book book;
    book.path = path;
    book.bookType = Book::EpubType;
    BookMetaDataService service(&book);
    const bool opened = service.open();
    const int info = service.getBookInfo();
    const std::string cover = service.getBookCoverPath();
    // The return codes and the cover path are collected before closing. Title and author were
    // written into the Book itself, so they can still be compared afterwards.
    service.close();
    // The cover is named by the archive's path, the "?" separator and the entry name. The
    // manifest's Images/cover.png has been resolved against the package's folder OEBPS.
    return opened && info == 0 && book.title == "Fresh Title" && book.author == "An Author" &&
           cover == path + "?OEBPS/Images/cover.png";
}

class EntryPointTest : public ::testing::Test {
protected:
    // The host's file-system hook: archive entries named with "?".
    TestFSManager manager{'?'};
};

// A parse as the reading window runs it; information receives the failure text.
int parse(Book& book, ClientService* client, std::string& information, long long position = 0,
          const std::string& templateFile = templatePath())
{
    // A new facade is made for each call, so whatever one parse leaves for the next is held
    // outside it. Tests that want a fresh start call clear between parses.
    BookDataService service(&book, templateFile, client, false);
    return service.parse(position, true, Mac, &information);
}

} // namespace

// Guards the import path on its own: if the handlers were registered only when a BookDataService
// is made, an import at start-up would find none.
TEST(EntryPointFreshProcessTest, ImportFindsTheHandlersBeforeAnyParse)
{
    // The child process runs only this statement: no reading window has made
    // a BookDataService there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child can report only through its exit code: 0 when every metadata check held, 1
    // otherwise.
    EXPECT_EXIT(std::exit(importGivesMetadata() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST_F(EntryPointTest, FailureTextsKeepTheirWordsAndAddTheCause)
{
    TempDir folder;
    std::filesystem::create_directories(folder.file("cache"));
    const std::string missingTxt = folder.file("books/missing.txt");
    // The name has an extension but nothing in front of it, which leaves no book name to work
    // with.
    const std::string badName = folder.write("books/.txt", "第一章\n");
    const std::string empty = folder.write("books/empty.epub", "");
    const std::string notZip = folder.write("books/text.epub", "just some text, not an archive");
    const std::string missingEpub = folder.file("books/none.epub");
    const std::string pdf = folder.write("books/a.pdf", "%PDF");
    const std::string container = "META-INF/container.xml is not exist !! path :";
    // The texts are compared whole, so wording, spaces and line breaks all count. A missing or
    // badly named TXT adds its cause to the init error, and a PDF adds none. An empty file and a
    // file that is no archive both end at the container that cannot be found, while a missing EPUB
    // has a text of its own.
    const struct {
        std::string path;
        int code;
        std::string information;
    } cases[] = {
        {missingTxt, ParseResult::InitError, "Init error !!\nOpen file fail : " + missingTxt},
        {badName, ParseResult::InitError, "Init error !!\nBad book name : " + badName},
        {pdf, ParseResult::InitError, "Init error !!"},
        {empty, ParseResult::NoPackage, container + empty + "?META-INF/container.xml\n filePath : " + empty},
        {notZip, ParseResult::NoPackage, container + notZip + "?META-INF/container.xml\n filePath : " + notZip},
        {missingEpub, ParseResult::NoPackage, "d is zero ; d : " + missingEpub + " n : " + missingEpub},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Book book;
        // All cases share this id and the cache folder, so each pass ends with clear to keep one
        // failure's state out of the next.
        book.bookId = "failure-text";
        book.path = c.path;
        FakeClientService client(book, folder.file("cache"));
        std::string information;
        EXPECT_EQ(parse(book, &client, information), c.code);
        EXPECT_EQ(information, c.information);
        BookDataService(&book, false).clear();
    }
}

// The same rule is reached in two ways. Inside c1.xhtml the url starts from OEBPS/Text, in the
// linked sheet from OEBPS/Styles. Both folders lie beside Images, so "../Images/bg.png" must give
// OEBPS/Images/bg.png each time.
TEST_F(EntryPointTest, ChapterStyleElementResolvesImagesAgainstTheChaptersFolder)
{
    const std::string rule = "body { background-image: url(../Images/bg.png) }";
    const std::string chapterHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                    "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>";
    // XML itself does not define nbsp, mdash and hellip, and the chapter declares no DTD, so the
    // parser has to know these names by other means. The unknown reference must not fail the
    // chapter; it simply adds no text.
    const std::string inlineChapter = chapterHead + "<style>" + rule + "</style></head><body><p>n&nbsp;b &mdash; "
                                      "&hellip;&unknown;</p></body></html>\n";
    const std::string linkedChapter = chapterHead + "<link rel=\"stylesheet\" type=\"text/css\" "
                                      "href=\"../Styles/s.css\"/></head><body><p>x</p></body></html>\n";
    EpubBook book(ZipFixture::epub("OEBPS/content.opf")
                      .deflated("OEBPS/content.opf",
                                epub::package(item("c1", "Text/c1.xhtml") + item("c2", "Text/c2.xhtml") +
                                                  item("css", "Styles/s.css", "text/css"),
                                              itemref("c1") + itemref("c2")))
                      .deflated("OEBPS/Text/c1.xhtml", inlineChapter)
                      .deflated("OEBPS/Text/c2.xhtml", linkedChapter)
                      .deflated("OEBPS/Styles/s.css", rule)
                      .stored("OEBPS/Images/bg.png", "png"));
    std::string information;
    ASSERT_EQ(parse(book.book, book.client.get(), information), ParseResult::Success) << information;

    BookParserFinishedData finished(&book.book);
    const std::string image = book.book.path + "?OEBPS/Images/bg.png";
    // Blocks follow the spine: 0 is the chapter with the style element, 1 the one with the linked
    // sheet.
    for (int block : {0, 1}) {
        PageIndexHandle page(block, 0);
        const std::unique_ptr<TextStyle> style = finished.getPageStyleByPageIndex(&page);
        ASSERT_NE(style, nullptr) << block;
        EXPECT_EQ(style->backgroundImage, image) << block;
    }

    // Named references reach the block data as their characters.
    const std::string data = BlockDataDecoder::readBlock(finished.getDataFileNameByIndex(0),
                                                         finished.getBlockAddress(0), finished.getBlockDataSize(0));
    std::string text;
    for (const std::string& event : BlockDataDecoder::decode(data)) {
        if (event.rfind("text ", 0) == 0) {
            // Drops the word, the space and the opening mark, six characters in all, and the
            // closing mark at the end. An event of 10 characters therefore keeps the 3 from index
            // 6 to 8.
            text += event.substr(6, event.size() - 7);
        }
    }
    // The bytes are UTF-8 for the no-break space, the em dash and the ellipsis. The literal is
    // split after A0 because the following b would otherwise be read as another hex digit.
    EXPECT_EQ(text, "n\xC2\xA0" "b \xE2\x80\x94 \xE2\x80\xA6");
}

// Two of the four spine entries lead to no archive entry: gone.xhtml was never added, and
// "Text/c2.xhtml#part" is not the name of a file.
TEST_F(EntryPointTest, SpineEntriesNamingNoFileKeepTheirBlocksAndMakeNoPage)
{
    EpubBook book(ZipFixture::epub("OEBPS/content.opf")
                      .deflated("OEBPS/content.opf",
                                epub::package(item("c1", "Text/c1.xhtml") + item("gone", "Text/gone.xhtml") +
                                                  item("c2", "Text/c2.xhtml") + item("frag", "Text/c2.xhtml#part"),
                                              itemref("c1") + itemref("gone") + itemref("c2") + itemref("frag")))
                      .deflated("OEBPS/Text/c1.xhtml", epub::chapter("one"))
                      .deflated("OEBPS/Text/c2.xhtml", epub::chapter("two")));
    std::string information;
    ASSERT_EQ(parse(book.book, book.client.get(), information), ParseResult::Success) << information;
    // A successful parse still uses the information text, here to report the two entries that were
    // skipped.
    EXPECT_NE(information.find("spine entries naming no file of the book, left empty : 2"), std::string::npos)
        << information;

    BookParserFinishedData finished(&book.book);
    // Empty blocks are counted, so a block number stays equal to its place in the spine. Pages
    // exist only in blocks 0 and 2, which makes two in total.
    EXPECT_EQ(finished.getBlockCount(), 4);
    EXPECT_EQ(finished.getPageIndexCountInBlock(0), 1);
    EXPECT_EQ(finished.getPageIndexCountInBlock(1), 0);
    EXPECT_EQ(finished.getPageIndexCountInBlock(2), 1);
    EXPECT_EQ(finished.getPageIndexCountInBlock(3), 0);
    EXPECT_EQ(finished.getTotalPageCount(), 2);

    // Paging steps over the empty blocks: no blank page between the chapters.
    PageIndexHandle page(0, 0);
    // The call moves the handle itself and returns 1 when it found a page. From block 0 it passes
    // the empty block 1 and lands on block 2.
    ASSERT_EQ(finished.getNextPage(&page), 1);
    EXPECT_EQ(page.blockIndex, 2);
    EXPECT_EQ(page.pageIndex, 0);
    // Page numbers over the whole book start at 1, so the first page of block 2 is number 2.
    EXPECT_EQ(finished.getPageIndex(&page), 2);
    // Only the empty block 3 follows, so there is no next page. The step back that follows starts
    // from block 2 and again passes over block 1.
    EXPECT_EQ(finished.getNextPage(&page), 0);
    ASSERT_EQ(finished.getPreviousPage(&page), 1);
    EXPECT_EQ(page.blockIndex, 0);
    const std::unique_ptr<PageIndexHandle> second = finished.getPageIndexByHtmlFileName("OEBPS/Text/c2.xhtml");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->blockIndex, 2);
    BookDataService(&book.book, false).clear();

    // A reading position kept in an empty block opens on the next page.
    information.clear();
    ASSERT_EQ(parse(book.book, book.client.get(), information, Position::makeStaticNumber(1, 0, 0)),
              ParseResult::Success)
        << information;
    // One kept in the empty last block opens on the page before it.
    BookDataService(&book.book, false).clear();
    ASSERT_EQ(parse(book.book, book.client.get(), information, Position::makeStaticNumber(3, 0, 0)),
              ParseResult::Success)
        << information;
    // The client has lived through three parses, one finished part from each. The first opened at
    // the start of the book and is not checked here.
    const auto parts = book.client->finishPartCalls();
    ASSERT_EQ(parts.size(), 3u);
    // Both kept positions end on the same page: block 1 moves forward to block 2, and block 3,
    // with nothing after it, moves back to it.
    for (std::size_t run : {1u, 2u}) {
        EXPECT_EQ(parts[run].handle.blockIndex, 2) << run;
        EXPECT_EQ(parts[run].handle.pageIndex, 0) << run;
    }
}

TEST_F(EntryPointTest, ATxtBookWhoseCatalogIsRefusedIsConvertedAgain)
{
    TxtBookFixture fixture("第一章 开端\r\n正文\r\n第二章\r\n更多\r\n");
    std::string information;
    ASSERT_EQ(parse(fixture.book, fixture.client.get(), information), ParseResult::Success) << information;
    const std::string catalog = fixture.catalog();
    // Each catalog line holds a title and the converted file, separated by a semicolon. This text
    // is the reference for the repeated conversions below.
    EXPECT_EQ(catalog, "第一章 开端;book/book_1.html\n第二章;book/book_2.html\n");
    BookDataService(&fixture.book, false).clear();

    // One catalog names a file that climbs out of the book's folder, the other has no entries at
    // all. Neither may be used, and neither may make the parse fail.
    for (const std::string& refused : {std::string("第一章;../../elsewhere.html\n"), std::string()}) {
        fixture.dir.write("cache/book/book.d", refused);
        information.clear();
        ASSERT_EQ(parse(fixture.book, fixture.client.get(), information), ParseResult::Success) << information;
        // The refused file on disk must have been replaced, not just ignored for this one parse.
        EXPECT_EQ(fixture.catalog(), catalog);
        BookParserFinishedData finished(&fixture.book);
        EXPECT_EQ(finished.getBlockCount(), 2);
        // The size is asserted first because the next line reads the second entry.
        ASSERT_EQ(finished.getCatalogList()->size(), 2u);
        EXPECT_EQ(finished.getCatalogList()->at(1)->title, "第二章");
        BookDataService(&fixture.book, false).clear();
    }
}
