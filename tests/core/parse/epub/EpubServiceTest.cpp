/*
 * Builds small EPUB archives and drives EpubService over them: init() first, then readModel(),
 * makeCataogs() for the table of contents, and clear(). The parse lands in a BookModel looked up
 * by the address of the Book, so a model left behind by one service is met by the next one for
 * that book, and clear() is what separates two opens. What the model does not show is checked
 * through the information string, the captured log, the client's recorded calls and the archive's
 * entry table.
 */
#include "core/foundation/model/Catalog.h"
#include "core/foundation/zip/ZipEntryCache.h"
#include "core/parse/entry/BookStructService.h"
#include "core/parse/epub/EpubService.h"
#include "core/parse/epub/OPFService.h"
#include "core/parse/host/ParseResult.h"
#include "tests/core/parse/epub/EpubFixture.h"
#include "tests/support/CapturingLogger.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

using epub::item;
using epub::itemref;

namespace {

// The cover is named indirectly: the meta element's content is the manifest id img, which leads to
// Images/c.jpg. Hrefs are relative to the package's folder, so with the package at
// OEBPS/content.opf that file is the entry OEBPS/Images/c.jpg. Only c1 and c2 are in the spine and
// count as content files.
const std::string Package =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\">\n"
    "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
    "<dc:title>The Title</dc:title><dc:creator>An Author</dc:creator><meta name=\"cover\" content=\"img\"/>"
    "</metadata>\n"
    "<manifest>" + item("c1", "Text/c1.xhtml") + item("c2", "Text/c2.xhtml") +
    item("img", "Images/c.jpg", "image/jpeg") + item("css", "Styles/s.css", "text/css") +
    item("ncx", "toc.ncx", "application/x-dtbncx+xml") + "</manifest>\n"
    "<spine toc=\"ncx\">" + itemref("c1") + itemref("c2") + "</spine>\n"
    "</package>\n";

// The NCX lists "Two" before "One" but gives them play orders 2 and 1, so a catalog that starts
// with "One" shows that the play order was applied. Only the second chapter links the style sheet;
// its ../Styles/s.css is resolved from OEBPS/Text and means OEBPS/Styles/s.css.
ZipFixture sampleBook()
{
    return ZipFixture::epub("OEBPS/content.opf")
        .deflated("OEBPS/content.opf", Package)
        .deflated("OEBPS/Text/c1.xhtml", epub::chapter("one"))
        .deflated("OEBPS/Text/c2.xhtml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
                  "<link rel=\"stylesheet\" type=\"text/css\" href=\"../Styles/s.css\"/></head>"
                  "<body><p>two</p></body></html>\n")
        .stored("OEBPS/Images/c.jpg", "\xff\xd8\xff\xe0")
        .deflated("OEBPS/Styles/s.css", "p { margin: 0 }")
        .deflated("OEBPS/toc.ncx", epub::ncx(epub::navPoint("Two", "Text/c2.xhtml", "2") +
                                             epub::navPoint("One", "Text/c1.xhtml", "1")));
}

// EpubService as the handler of EPUB books while the object lives.
class ScopedEpubHandler {
public:
    // The factory is registered per book type through a static call, so it is shared by the whole
    // test program and not tied to one dispatcher. The lambda captures nothing and takes all it
    // needs from the context, so it stays valid whatever happens to this object.
    ScopedEpubHandler()
    {
        BookStructService::registerHandlerFactory(Book::EpubType, [](const BookStructService::HandlerContext& c) {
            return std::make_unique<EpubService>(c.book, c.client, c.platformType, c.information, c.debug);
        });
    }
    // Puts a null factory in place of the lambda, so that later tests do not get an EPUB handler
    // they did not ask for.
    ~ScopedEpubHandler() { BookStructService::registerHandlerFactory(Book::EpubType, nullptr); }
};

} // namespace

TEST(EpubServiceTest, ReadsThePackageBuildsTheCatalogAndClearsEverything)
{
    EpubBook epubBook(sampleBook());
    std::string information;
    EpubService service(&epubBook.book, epubBook.client.get(), Mac, &information, true);
    ASSERT_TRUE(service.init());
    // A weak pointer watches the entry table without owning it. When it has expired after clear(),
    // no owner of the table is left.
    const std::weak_ptr<const ZipEntryCache> table = ZipEntryCache::getZipEntryCache(epubBook.book.path);

    ASSERT_EQ(service.readModel(0, true), ParseResult::Success);
    BookModel* model = epubBook.model();
    // Content files are listed in spine order by their entry name alone; the book's path and the
    // colon are not part of it, unlike the chapter prefix and the style keys below.
    EXPECT_EQ(*model->getHtmlFileNames(), (std::vector<std::string>{"OEBPS/Text/c1.xhtml", "OEBPS/Text/c2.xhtml"}));
    EXPECT_EQ(service.getOPFService()->getChapterPrefix(), epubBook.book.path + ":");
    // The key is the full path of the sheet after the chapter's relative link has been resolved,
    // not the href as written.
    EXPECT_EQ(model->getStyleFileCache()->count(epubBook.book.path + ":OEBPS/Styles/s.css"), 1u);

    service.makeCataogs(model);
    ASSERT_EQ(model->getCatalogList()->size(), 2u);
    EXPECT_EQ(model->getCatalogList()->at(0)->title, "One");
    EXPECT_EQ(model->getCatalogList()->at(0)->link, "OEBPS/Text/c1.xhtml");

    service.clear();
    // The book is looked up again here instead of using the model pointer, which must not be
    // relied on once clear() has run.
    EXPECT_EQ(BookModel::findBookModel(&epubBook.book), nullptr);
    EXPECT_TRUE(table.expired());
    EXPECT_EQ(service.getOPFService(), nullptr);
}

TEST(EpubServiceTest, ASecondParseOfAModelInMemoryReadsNoPackage)
{
    ScopedCapturingLogger capture;
    EpubBook epubBook(sampleBook());
    // Each run has its own service, but neither calls clear(), so the second one finds the model
    // that the first one filled.
    for (int run = 0; run < 2; ++run) {
        EpubService service(&epubBook.book, epubBook.client.get(), Mac, nullptr, false);
        ASSERT_TRUE(service.init());
        ASSERT_EQ(service.readModel(0, true), ParseResult::Success);
        // No NCX location is known without the package: the catalog is kept.
        service.makeCataogs(epubBook.model());
    }
    // This line is logged when the package is read. One occurrence over both runs means that the
    // second run did without it.
    EXPECT_EQ(capture.log().count("content files : "), 1u);
    // The sizes are those of a single parse: a second run that appended its results would give 4
    // names, 2 sheets and 4 entries.
    EXPECT_EQ(epubBook.model()->getHtmlFileNames()->size(), 2u);
    EXPECT_EQ(epubBook.model()->getStyleFileVectorForRelease()->size(), 1u);
    EXPECT_EQ(epubBook.model()->getCatalogList()->size(), 2u);
}

// A first open saves what it read of the package; the next open of the
// same book file, with a new model, takes it and reads the book's archive
// only after its first page is reported (the table of contents, images).
TEST(EpubServiceTest, ASecondOpenTakesThePackageSummaryAndReadsTheArchiveAfterItsFirstPage)
{
    EpubBook epubBook(sampleBook());
    std::vector<std::string> sheets;
    {
        EpubService first(&epubBook.book, epubBook.client.get(), Mac, nullptr, false);
        ASSERT_TRUE(first.init());
        ASSERT_EQ(first.readModel(0, true), ParseResult::Success);
        // Copied by value, since clear() on the next line gives up the model that holds the list.
        sheets = *epubBook.model()->getStyleSheetPaths();
        first.clear();
    }
    // The first open must have let go of the archive's table; otherwise the check made at the
    // first page would see that old table and say nothing about the second open.
    ASSERT_EQ(ZipEntryCache::findZipEntryCache(epubBook.book.path), nullptr);

    // The client is shared by both opens and keeps its record, so the second open is measured from
    // this count.
    const std::size_t partsBefore = epubBook.client->finishPartCalls().size();
    // Starts as true so that the test also fails when the callback is not run at all.
    bool tableAtFirstPage = true;
    // The callback refers to locals of this test, so it may only run while they live, which the
    // readModel() call below ensures. It overwrites the flag at each call; the check for exactly
    // one more part makes the flag speak for the first page.
    epubBook.client->onFinishPart(
        [&] { tableAtFirstPage = ZipEntryCache::findZipEntryCache(epubBook.book.path) != nullptr; });
    // Started after the first open, whose own reading of the package must not be counted.
    ScopedCapturingLogger capture;
    EpubService second(&epubBook.book, epubBook.client.get(), Mac, nullptr, false);
    ASSERT_TRUE(second.init());
    ASSERT_EQ(second.readModel(0, true), ParseResult::Success);
    ASSERT_EQ(epubBook.client->finishPartCalls().size(), partsBefore + 1);
    EXPECT_FALSE(tableAtFirstPage);
    EXPECT_EQ(capture.log().count("content files : "), 0u) << "the package was read again";

    BookModel* model = epubBook.model();
    EXPECT_EQ(*model->getHtmlFileNames(), (std::vector<std::string>{"OEBPS/Text/c1.xhtml", "OEBPS/Text/c2.xhtml"}));
    EXPECT_EQ(*model->getStyleSheetPaths(), sheets);
    // The table of contents comes from the NCX in the archive, so this step works only if the
    // second open can still reach the archive after taking the package from the summary.
    second.makeCataogs(model);
    ASSERT_EQ(model->getCatalogList()->size(), 2u);
    EXPECT_EQ(model->getCatalogList()->at(0)->title, "One");
}

// A book file written again since is read again, and its new package counts.
TEST(EpubServiceTest, ABookFileWrittenAgainHasItsPackageReadAgain)
{
    EpubBook epubBook(sampleBook());
    {
        EpubService first(&epubBook.book, epubBook.client.get(), Mac, nullptr, false);
        ASSERT_TRUE(first.init());
        ASSERT_EQ(first.readModel(0, true), ParseResult::Success);
        first.clear();
    }
    // The new package lists one chapter where the old one listed two, so names taken from a stale
    // summary would show up as an extra c1.xhtml.
    const std::string onePackage = epub::package(item("c2", "Text/c2.xhtml"), itemref("c2"));
    // Written to the same path, so that the path alone cannot tell the two books apart.
    ZipFixture::epub("OEBPS/content.opf")
        .deflated("OEBPS/content.opf", onePackage)
        .deflated("OEBPS/Text/c2.xhtml", epub::chapter("only chapter"))
        .writeTo(epubBook.book.path);

    EpubService second(&epubBook.book, epubBook.client.get(), Mac, nullptr, false);
    ASSERT_TRUE(second.init());
    ASSERT_EQ(second.readModel(0, true), ParseResult::Success);
    EXPECT_EQ(*epubBook.model()->getHtmlFileNames(), std::vector<std::string>{"OEBPS/Text/c2.xhtml"});
}

TEST(EpubServiceTest, CancelSetsTheFlagOfARegisteredModelOnly)
{
    EpubBook epubBook(sampleBook());
    EpubService service(&epubBook.book, nullptr, Mac, nullptr, false);
    // Called before the book has a model: the cancel must leave it without one, which the lookup
    // below confirms. That is why epubBook.model() is not called until afterwards.
    service.cancelReadModel();
    EXPECT_EQ(BookModel::findBookModel(&epubBook.book), nullptr);
    BookModel* model = epubBook.model();
    service.cancelReadModel();
    EXPECT_TRUE(model->getOver());
}

TEST(EpubServiceTest, WithoutABookInitFails)
{
    // With no book, init() reports failure and the other calls still have to return: false, an
    // empty cover path, and a clear() with nothing to release.
    EpubService service(nullptr, nullptr, Mac, nullptr, false);
    EXPECT_FALSE(service.init());
    EXPECT_FALSE(service.readMetainfo());
    EXPECT_EQ(service.coverImage(), "");
    service.clear();
}

TEST(EpubServiceTest, MetadataAndCoverForAnImport)
{
    EpubBook epubBook(sampleBook());
    // An import shows no pages, so there is no client to report to, and readModel() is not called.
    EpubService service(&epubBook.book, nullptr, Mac, nullptr, false);
    ASSERT_TRUE(service.init());
    EXPECT_TRUE(service.readMetainfo());
    EXPECT_EQ(epubBook.book.title, "The Title");
    EXPECT_EQ(epubBook.book.author, "An Author");
    // Found by following the cover's id to its manifest item: img gives Images/c.jpg, resolved
    // against OEBPS and joined to the book's path with a colon.
    EXPECT_EQ(service.coverImage(), epubBook.book.path + ":OEBPS/Images/c.jpg");
    // An import makes no model.
    EXPECT_EQ(BookModel::findBookModel(&epubBook.book), nullptr);
    service.clear();
}

TEST(EpubServiceTest, TheDispatchHandsEpubBooksToIt)
{
    // Declared before the dispatchers, so it is destroyed after them and the factory stays
    // registered for as long as they live.
    const ScopedEpubHandler handler;
    EpubBook epubBook(sampleBook());
    std::string information;
    BookStructService dispatch(&epubBook.book, "", epubBook.client.get(), Mac, &information, false);
    EXPECT_EQ(dispatch.readModel(0, true), ParseResult::Success);
    EXPECT_EQ(epubBook.model()->getHtmlFileNames()->size(), 2u);
    dispatch.clear();
    EXPECT_EQ(BookModel::findBookModel(&epubBook.book), nullptr);

    // The same Book now points at a file that does not exist. The model of the first parse was
    // cleared above, so the result cannot come from memory.
    epubBook.book.path += ".missing";
    BookStructService missing(&epubBook.book, "", nullptr, Mac, &information, false);
    EXPECT_EQ(missing.readModel(0, true), ParseResult::NoPackage);
    // rfind() with position 0 can match only at the start of the string, so this tests the
    // beginning of the message and leaves the rest open.
    EXPECT_EQ(information.rfind("d is zero ; d : ", 0), 0u);
    missing.clear();
}

TEST(EpubServiceTest, APackageThatYieldsNoContentFileIsUnreadable)
{
    // The item "gone" is in the manifest but its file is not put in the archive; "nosuchid", used
    // in the spine below, is not even in the manifest.
    const std::string manifest = item("c1", "Text/c1.xhtml") + item("gone", "Text/gone.xhtml");
    const std::string wellFormed = epub::package(manifest, itemref("c1"));
    // Each case pairs a package with the text its information must start with. In "only missing
    // files" two spine entries lead nowhere but 1 is expected: the listed item without a file is
    // counted, the unknown id is not. The cut case ends in the middle of the spine's tag, after
    // "<sp", so the manifest is complete and no spine is seen. With the spine before the manifest,
    // its ids cannot be matched to items yet.
    const struct {
        const char* name;
        std::string package;
        const char* cause;
    } cases[] = {
        {"empty spine", epub::package(manifest, ""), "no content file to read in the opf : "},
        {"only missing files", epub::package(manifest, itemref("gone") + itemref("nosuchid")),
         "spine entries naming no file of the book, left empty : 1\nno content file to read in the opf : "},
        {"cut before the spine", wellFormed.substr(0, wellFormed.find("<spine") + 3),
         "opf cut short by an XML error : "},
        {"spine before the manifest", "<package xmlns=\"http://www.idpf.org/2007/opf\"><spine>" + itemref("c1") +
                                          "</spine><manifest>" + manifest + "</manifest></package>",
         "no content file to read in the opf : "},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EpubBook epubBook(ZipFixture::epub("OEBPS/content.opf")
                              .deflated("OEBPS/content.opf", test.package)
                              .deflated("OEBPS/Text/c1.xhtml", epub::chapter("one")));
        std::string information;
        EpubService service(&epubBook.book, epubBook.client.get(), Mac, &information, false);
        ASSERT_TRUE(service.init());
        EXPECT_EQ(service.readModel(0, true), ParseResult::PackageUnreadable);
        EXPECT_EQ(information.rfind(test.cause, 0), 0u) << information;
        // Whatever note comes first, the message naming the package's full path has to be there
        // too; in the cut case it comes after the XML error.
        EXPECT_NE(information.find("no content file to read in the opf : " + epubBook.book.path + ":OEBPS/content.opf"),
                  std::string::npos)
            << information;
        // A failed read must not tell the client that the whole book is finished.
        EXPECT_TRUE(epubBook.client->finishAllCalls().empty());
        service.clear();
    }
}

TEST(EpubServiceTest, WhatThePackageLostIsReportedWithTheParse)
{
    const std::string manifest = item("c1", "Text/c1.xhtml") + item("c2", "Text/c2.xhtml");
    // Only the closing tag is cut off below, so manifest and spine have been read in full by the
    // time the XML error occurs, and the parse still succeeds.
    const std::string package = epub::package(manifest, itemref("c1") + itemref("c2"));
    // The second chapter is missing from the archive; the package breaks off
    // after its spine. The run's own cause comes first, the package's notes after it.
    EpubBook epubBook(ZipFixture::epub("OEBPS/content.opf")
                          .deflated("OEBPS/content.opf", package.substr(0, package.find("</package>")))
                          .deflated("OEBPS/Text/c1.xhtml", epub::chapter("one")));
    std::string information;
    EpubService service(&epubBook.book, epubBook.client.get(), Mac, &information, false);
    ASSERT_TRUE(service.init());
    ASSERT_EQ(service.readModel(0, true), ParseResult::Success);
    // The whole string is compared, which fixes the order of the three notes and the single line
    // break between them, with none at the end.
    EXPECT_EQ(information, "unreadable chapter : OEBPS/Text/c2.xhtml\nopf cut short by an XML error : " +
                               epubBook.book.path +
                               ":OEBPS/content.opf\nspine entries naming no file of the book, left empty : 1");
    // The missing chapter keeps its place in the list, so the positions of the content files still
    // match the spine.
    EXPECT_EQ(epubBook.model()->getHtmlFileNames()->size(), 2u);
    service.clear();

    // An unreadable package names itself.
    EpubBook unreadable(ZipFixture::epub("OEBPS/missing.opf").deflated("OEBPS/Text/c1.xhtml", epub::chapter("one")));
    // The string still holds the notes of the first book. The exact comparison below shows that
    // this run replaces them instead of adding to them.
    EpubService second(&unreadable.book, unreadable.client.get(), Mac, &information, false);
    ASSERT_TRUE(second.init());
    EXPECT_EQ(second.readModel(0, true), ParseResult::PackageUnreadable);
    EXPECT_EQ(information, "read opf fail : " + unreadable.book.path + ":OEBPS/missing.opf");
    second.clear();
}

// Some books list pictures or SVG pages in the spine: each is a page that
// shows its picture, not one of its bytes read as text.
TEST(EpubServiceTest, APictureOrAnSvgPageInTheSpineIsAPageShowingIt)
{
    // The start of a PNG file: 8 bytes of signature, the length 13 and the type of the IHDR chunk,
    // then width and height, both 10. The length 24 is passed explicitly because the literal
    // contains zero bytes, at which a plain conversion would stop.
    const std::string png = std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\0\0\0\x0A\0\0\0\x0A", 24) + std::string(40, '\0');
    // The href "p%25 1.PNG" must be decoded exactly once, to the entry "p% 1.PNG"; the name also
    // has a space and an extension in capitals.
    const std::string manifest = item("c1", "Text/c1.xhtml") + item("p1", "Images/p%25 1.PNG", "image/png") +
                                 item("p2", "Images/p2.jpg", "image/jpeg") + item("s", "cover.svg", "image/svg+xml");
    // The JPEG entry carries "<p>x</p>" among its bytes, so reading it as a chapter would produce
    // a paragraph of text that the last check would notice.
    EpubBook epubBook(ZipFixture::epub("OEBPS/content.opf")
                          .deflated("OEBPS/content.opf",
                                    epub::package(manifest, itemref("c1") + itemref("p1") + itemref("p2") + itemref("s"), ""))
                          .deflated("OEBPS/Text/c1.xhtml", epub::chapter("one"))
                          .deflated("OEBPS/cover.svg",
                                    "<?xml version=\"1.0\"?>\n<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"x.dtd\">\n"
                                    "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\">"
                                    "<image width=\"10\" height=\"10\" xlink:href=\"Images/p2.jpg\"/></svg>")
                          .stored("OEBPS/Images/p% 1.PNG", png)
                          .stored("OEBPS/Images/p2.jpg", "\xff\xd8\xff\xe0 not text <p>x</p>"));
    EpubService service(&epubBook.book, epubBook.client.get(), Mac, nullptr, false);
    ASSERT_TRUE(service.init());
    ASSERT_EQ(service.readModel(0, true), ParseResult::Success);

    const auto& images = *epubBook.model()->getBlockIndexImagePathMap();
    // The outer key follows the spine: 0 is the chapter, 1 the PNG, 2 the JPEG and 3 the SVG. For
    // the chapter, both a missing entry and an empty one mean that it has no pictures.
    EXPECT_EQ(images.count(0) ? images.at(0).size() : 0u, 0u);
    // Asserted first because at() throws when the key is missing.
    ASSERT_EQ(images.count(1), 1u);
    EXPECT_EQ(images.at(1), (std::map<int, std::string>{{0, epubBook.book.path + ":OEBPS/Images/p% 1.PNG"}}));
    ASSERT_EQ(images.count(2), 1u);
    EXPECT_EQ(images.at(2), (std::map<int, std::string>{{0, epubBook.book.path + ":OEBPS/Images/p2.jpg"}}));
    // An SVG page shows the picture it frames.
    ASSERT_EQ(images.count(3), 1u);
    EXPECT_EQ(images.at(3), (std::map<int, std::string>{{0, epubBook.book.path + ":OEBPS/Images/p2.jpg"}}));
    // The picture's page holds no text of its bytes: one paragraph, the picture.
    EXPECT_EQ(epubBook.model()->getAddressTable()->at(2).size(), 1u);
}

// A chapter's address, and an id's, lead to the page of the first thing
// after them, a picture as well as text.
TEST(EpubServiceTest, AChapterThatOpensWithAPictureStartsAtThePicture)
{
    // A valid header for a picture of 10 by 10, followed by zero bytes in place of image data.
    const std::string png = std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\0\0\0\x0A\0\0\0\x0A", 24) + std::string(40, '\0');
    // The book's first picture fills the first page by itself.
    EpubBook epubBook(ZipFixture::epub("OEBPS/content.opf")
                          .deflated("OEBPS/content.opf", epub::package(item("c1", "c1.xhtml"), itemref("c1"), ""))
                          .deflated("OEBPS/c1.xhtml", "<?xml version=\"1.0\"?><html xmlns=\"http://www.w3.org/1999/xhtml\">"
                                                      "<body><img id=\"i\" src=\"p.png\"/><p id=\"t\">text</p></body></html>")
                          .stored("OEBPS/p.png", png));
    EpubService service(&epubBook.book, epubBook.client.get(), Mac, nullptr, false);
    ASSERT_TRUE(service.init());
    ASSERT_EQ(service.readModel(0, true), ParseResult::Success);

    const BookModel::AddressMap& addresses = *epubBook.model()->getAddressPageIndexMap();
    std::map<std::string, int> pages;
    // Reduced to plain page numbers, so that one comparison covers all addresses and also catches
    // unexpected ones.
    for (const auto& [address, handle] : addresses) {
        pages[address] = handle->pageIndex;
    }
    // The chapter's own address and the picture's id lead to page 0, and the paragraph after the
    // picture to page 1. If addresses waited for the first text, all three would be 1.
    EXPECT_EQ(pages, (std::map<std::string, int>{{"OEBPS/c1.xhtml", 0}, {"OEBPS/c1.xhtml#i", 0}, {"OEBPS/c1.xhtml#t", 1}}));
}

// The summary a first open saves keeps the navigation document: a second
// open builds the same table of contents from it.
TEST(EpubServiceTest, ASecondOpenFromThePackageSummaryKeepsTheNavigationDocument)
{
    // The link's text differs from the chapter's, and the package has no NCX item, so the title
    // "From nav" can come only from this document.
    const std::string nav = "<?xml version=\"1.0\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" "
                            "xmlns:epub=\"http://www.idpf.org/2007/ops\"><body><nav epub:type=\"toc\"><ol>"
                            "<li><a href=\"c1.xhtml\">From nav</a></li></ol></nav></body></html>";
    EpubBook epubBook(ZipFixture::epub("OEBPS/content.opf")
                          .deflated("OEBPS/content.opf",
                                    epub::package(item("c1", "c1.xhtml") +
                                                      "<item id=\"nav\" href=\"nav.xhtml\" "
                                                      "media-type=\"application/xhtml+xml\" properties=\"nav\"/>",
                                                  itemref("c1"), ""))
                          .deflated("OEBPS/c1.xhtml", epub::chapter("one"))
                          .deflated("OEBPS/nav.xhtml", nav));
    // The first pass reads the package and the second starts from what was saved. The clear() at
    // the end of each pass matters: with the model still in memory, the second pass would not need
    // the summary.
    for (int open = 0; open < 2; ++open) {
        SCOPED_TRACE(open);
        EpubService service(&epubBook.book, epubBook.client.get(), Mac, nullptr, false);
        ASSERT_TRUE(service.init());
        ASSERT_EQ(service.readModel(0, true), ParseResult::Success);
        BookModel* model = epubBook.model();
        service.makeCataogs(model);
        ASSERT_EQ(model->getCatalogList()->size(), 1u);
        EXPECT_EQ(model->getCatalogList()->at(0)->title, "From nav");
        service.clear();
    }
}
