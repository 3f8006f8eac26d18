/*
 * Loads packages from zip fixtures through OPFService::loadHtml and checks what the load leaves
 * behind: content files and style sheets in the BookModel, and the NCX href, guide, tour and cover
 * flag in the service. A package is addressed as the archive's path, a colon and the entry path,
 * and its hrefs are resolved against the package's own directory. Every load here returns 0, even
 * when the package yields no content, so the outcome has to be read from those lists. Where
 * messages are counted, the capturing logger is set up before the load.
 */
#include "core/parse/epub/OPFService.h"
#include "tests/core/parse/epub/EpubFixture.h"
#include "tests/support/AllocatedBytes.h"
#include "tests/support/CapturingLogger.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using epub::item;
using epub::itemref;

namespace {

// The directory part is the base for relative hrefs: "Text/c1.xhtml" in the package becomes
// "OEBPS/Text/c1.xhtml" in the results.
const std::string PackageEntry = "OEBPS/content.opf";

// The chapters are the same for every package, so a test gets a missing file simply by naming one
// that is not listed here. Extra/up.xhtml lies outside OEBPS and is reached from the package only
// through "..". The fixture is returned by value, and callers can chain more entries onto it.
ZipFixture bookWith(const std::string& packageDocument)
{
    return ZipFixture::epub(PackageEntry)
        .deflated(PackageEntry, packageDocument)
        .deflated("OEBPS/Text/c1.xhtml", epub::chapter("one"))
        .deflated("OEBPS/Text/other.xhtml", epub::chapter("other"))
        .deflated("OEBPS/Text/with space.xhtml", epub::chapter("space"))
        .deflated("Extra/up.xhtml", epub::chapter("up"));
}


} // namespace

TEST(OPFServiceTest, TheSpineBecomesTheContentFilesAsEntryPaths)
{
    ScopedCapturingLogger capture;
    // The id c1 is given twice and the first item wins, so Text/other.xhtml never shows up in the
    // expected list.
    const std::string manifest = item("c1", "Text/c1.xhtml") + item("c1", "Text/other.xhtml") +
                                 item("sp", "Text/with%20space.xhtml") + item("up", "../Extra/up.xhtml") +
                                 item("frag", "Text/c1.xhtml#part") + item("gone", "Text/missing.xhtml") +
                                 item("empty", "") + "<item id=\"nohref\" media-type=\"application/xhtml+xml\"/>\n";
    // Of these ten entries six remain, in spine order. Dropped are the unknown id, the entry
    // without an idref, and the two whose item has an empty href or none. The second c1 stays,
    // since a file may appear more than once.
    const std::string spine = itemref("c1") + itemref("sp") + itemref("not-in-manifest") + itemref("up") +
                              "<itemref linear=\"no\"/>\n" + itemref("c1") + itemref("frag") + itemref("gone") +
                              itemref("empty") + itemref("nohref");
    EpubBook epubBook(bookWith(epub::package(manifest, spine)));
    OPFService service(epubBook.model());

    ASSERT_EQ(service.loadHtml(epubBook.book.path + ":" + PackageEntry), 0);

    // Entries naming no file keep their place (their blocks stay empty).
    const std::vector<std::string> expected = {"OEBPS/Text/c1.xhtml",      "OEBPS/Text/with space.xhtml",
                                               "Extra/up.xhtml",           "OEBPS/Text/c1.xhtml",
                                               "OEBPS/Text/c1.xhtml#part", "OEBPS/Text/missing.xhtml"};
    EXPECT_EQ(*epubBook.model()->getHtmlFileNames(), expected);
    // The chapter prefix completes an entry path from the content list to a full address, while
    // the directory prefix does the same for an href relative to the package.
    EXPECT_EQ(service.getChapterPrefix(), epubBook.book.path + ":");
    EXPECT_EQ(service.getOpfDirectoryPrefix(), epubBook.book.path + ":OEBPS/");
    // The entry with a fragment and the missing file.
    EXPECT_EQ(capture.log().count("spine entries naming no file of the book, left empty :  2"), 1u);
}

TEST(OPFServiceTest, TheManifestTakesRoomByThePackageNotByTheArchive)
{
    // A book of large pictures: the archive is megabytes, its package a few
    // hundred bytes.
    const std::string picture(8u << 20, 'p');
    // The picture is stored, not deflated: 8 MiB of one repeated byte would compress to almost
    // nothing, and the archive would no longer be large.
    EpubBook epubBook(
        bookWith(epub::package(item("c1", "Text/c1.xhtml"), itemref("c1"))).stored("OEBPS/big.png", picture));
    OPFService service(epubBook.model());

    // Measured after the book and the service exist, so the picture string itself does not count.
    // The limit of 1 MiB is an eighth of the picture, so a load that kept a copy of the archive
    // would go over it.
    const long long before = AllocatedBytes::now();
    ASSERT_EQ(service.loadHtml(epubBook.book.path + ":" + PackageEntry), 0);
    EXPECT_LT(AllocatedBytes::now() - before, 1LL << 20);
}

TEST(OPFServiceTest, ReferencesThatCouldLeaveTheArchiveAreRefused)
{
    ScopedCapturingLogger capture;
    // The colon and the NUL appear only once the href is percent-decoded, so the check has to look
    // at the decoded name. A colon matters because it separates the archive from the entry in an
    // address. The climb item is not refused: its first ".." leaves OEBPS, the others have no
    // effect, and Extra/up.xhtml remains.
    const std::string manifest = item("ok", "Text/c1.xhtml") + item("colon", "Text/a%3Ab.xhtml") +
                                 item("nul", "Text/c1.xhtml%00.png") + item("abs", "/OEBPS/Text/c1.xhtml") +
                                 item("backslash", "Text\\c1.xhtml") + item("climb", "../../../../Extra/up.xhtml");
    const std::string spine = itemref("colon") + itemref("nul") + itemref("abs") + itemref("backslash") +
                              itemref("climb") + itemref("ok");
    EpubBook epubBook(bookWith(epub::package(manifest, spine)));
    OPFService service(epubBook.model());

    ASSERT_EQ(service.loadHtml(epubBook.book.path + ":" + PackageEntry), 0);

    // ".." stops at the archive's root.
    const std::vector<std::string> expected = {"Extra/up.xhtml", "OEBPS/Text/c1.xhtml"};
    EXPECT_EQ(*epubBook.model()->getHtmlFileNames(), expected);
    // One message for each of colon, nul, abs and backslash. A refused item loses its place in the
    // content list, unlike a missing file, which keeps it.
    EXPECT_EQ(capture.log().count("href refused : "), 4u);
}

TEST(OPFServiceTest, PackageTagsMayCarryThePackagePrefix)
{
    // The upper-case MANIFEST shows that section tags are matched without regard to case.
    const std::string prefixed =
        "<?xml version=\"1.0\"?>\n"
        "<opf:package xmlns:opf=\"http://www.idpf.org/2007/opf\">\n"
        "<opf:MANIFEST><opf:item id=\"c1\" href=\"Text/c1.xhtml\" media-type=\"application/xhtml+xml\"/>"
        "<opf:item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/></opf:MANIFEST>\n"
        "<opf:spine toc=\"ncx\"><opf:itemref idref=\"c1\"/></opf:spine>\n"
        "</opf:package>\n";
    // The same structure under a prefix bound to another namespace must yield nothing. This is
    // stricter than NCXReader, which accepts whatever prefix a tag has.
    const std::string otherNamespace =
        "<?xml version=\"1.0\"?>\n"
        "<x:package xmlns:x=\"urn:not-the-package\">\n"
        "<x:manifest><x:item id=\"c1\" href=\"Text/c1.xhtml\"/></x:manifest>\n"
        "<x:spine><x:itemref idref=\"c1\"/></x:spine>\n"
        "</x:package>\n";

    EpubBook withPrefix(bookWith(prefixed));
    OPFService first(withPrefix.model());
    ASSERT_EQ(first.loadHtml(withPrefix.book.path + ":" + PackageEntry), 0);
    EXPECT_EQ(*withPrefix.model()->getHtmlFileNames(), std::vector<std::string>{"OEBPS/Text/c1.xhtml"});
    // The archive has no toc.ncx entry, so the href comes from the manifest alone and does not
    // show that the file exists.
    EXPECT_EQ(first.getNcxHref(), "OEBPS/toc.ncx");

    EpubBook withOther(bookWith(otherNamespace));
    OPFService second(withOther.model());
    ASSERT_EQ(second.loadHtml(withOther.book.path + ":" + PackageEntry), 0);
    EXPECT_TRUE(withOther.model()->getHtmlFileNames()->empty());
}

TEST(OPFServiceTest, ASpineBeforeTheManifestYieldsNothing)
{
    // An itemref is looked up among the items read so far and is not tried again later. When c1 is
    // referenced here the manifest has not been read, so the entry is lost although its item
    // follows.
    const std::string document =
        "<?xml version=\"1.0\"?>\n<package xmlns=\"http://www.idpf.org/2007/opf\">\n"
        "<spine toc=\"ncx\">" + itemref("c1") + "</spine>\n"
        "<manifest>" + item("c1", "Text/c1.xhtml") + item("ncx", "toc.ncx", "application/x-dtbncx+xml") +
        "</manifest>\n</package>\n";
    EpubBook epubBook(bookWith(document));
    OPFService service(epubBook.model());
    ASSERT_EQ(service.loadHtml(epubBook.book.path + ":" + PackageEntry), 0);
    EXPECT_TRUE(epubBook.model()->getHtmlFileNames()->empty());
    // The spine's toc names nothing yet; the NCX is still the manifest's.
    EXPECT_EQ(service.getNcxHref(), "OEBPS/toc.ncx");
}

TEST(OPFServiceTest, OnlyTheSectionsOwnEndTagClosesIt)
{
    // What lies inside a section between its first and second entry.
    const std::vector<std::string> nested = {
        "<manifest xmlns=\"urn:not-the-package\"/>",
        "<opf:manifest xmlns:opf=\"http://www.idpf.org/2007/opf\"></opf:manifest>",
        "<x:manifest xmlns:x=\"urn:not-the-package\"><x:item id=\"x\" href=\"Text/c1.xhtml\"/></x:manifest>",
        "<spine/>",
        "<guide><spine/></guide>",
    };
    for (const std::string& inside : nested) {
        SCOPED_TRACE(inside);
        const auto wrap = [&inside](const std::string& first, const std::string& second) {
            return first + inside + "\n" + second;
        };
        const std::string document =
            "<?xml version=\"1.0\"?>\n<package xmlns=\"http://www.idpf.org/2007/opf\">\n"
            "<manifest>" + wrap(item("c1", "Text/c1.xhtml"), item("o", "Text/other.xhtml")) + "</manifest>\n"
            "<spine>" + wrap(itemref("c1"), itemref("o")) + "</spine>\n"
            "<guide>" + wrap("<reference title=\"A\" href=\"Text/c1.xhtml\"/>",
                             "<reference title=\"B\" href=\"Text/other.xhtml\"/>") + "</guide>\n"
            "</package>\n";
        EpubBook epubBook(bookWith(document));
        OPFService service(epubBook.model());
        ASSERT_EQ(service.loadHtml(epubBook.book.path + ":" + PackageEntry), 0);

        const std::vector<std::string> files = {"OEBPS/Text/c1.xhtml", "OEBPS/Text/other.xhtml"};
        EXPECT_EQ(*epubBook.model()->getHtmlFileNames(), files);
        const std::vector<OPFService::Reference> guide = {{"A", files[0]}, {"B", files[1]}};
        EXPECT_EQ(service.getGuideReferences(), guide);
    }
}

TEST(OPFServiceTest, GuideAndTour)
{
    const std::string manifest = item("c1", "Text/c1.xhtml") + item("cover", "Images/c%20v.jpg", "image/jpeg") +
                                 item("page", "Text/cover.xhtml");
    // A reference is listed only with both a title and an href, which leaves two of the four here
    // and one of the two tour sites. Fragments are kept and %20 is decoded.
    const std::string guideAndTour =
        "<guide>\n"
        "<reference type=\"toc\" title=\"Contents\" href=\"Text/c1.xhtml#toc\"/>\n"
        "<reference type=\"text\" href=\"Text/c1.xhtml\"/>\n"
        "<reference type=\"cover\" title=\"Cover\"/>\n"
        "<reference type=\"cover\" title=\"Cover\" href=\"Images/c%20v.jpg\"/>\n"
        "</guide>\n"
        "<tour><site title=\"Start\" href=\"Text/c1.xhtml\"/><site href=\"Text/c1.xhtml\"/></tour>\n";
    EpubBook epubBook(bookWith(epub::package(manifest, itemref("c1"), "", guideAndTour)));
    OPFService service(epubBook.model());
    ASSERT_EQ(service.loadHtml(epubBook.book.path + ":" + PackageEntry), 0);

    const std::vector<OPFService::Reference> guide = {{"Contents", "OEBPS/Text/c1.xhtml#toc"},
                                                      {"Cover", "OEBPS/Images/c v.jpg"}};
    EXPECT_EQ(service.getGuideReferences(), guide);
    EXPECT_EQ(service.getTourSites(), (std::vector<OPFService::Reference>{{"Start", "OEBPS/Text/c1.xhtml"}}));
    // The first cover reference has no href and must not settle the answer; the second one names
    // the image.
    EXPECT_TRUE(service.coverIsSingleImage());
}

TEST(OPFServiceTest, ACoverReferenceToAPageIsNoSingleImage)
{
    // With type "cover" the target decides, and a page is no image. The second type is enough by
    // itself, even when it points to a page. Types are compared with regard to case, so "Cover"
    // does not count. None of these references has a title, so the flag does not depend on the
    // guide list.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"<reference type=\"cover\" href=\"Text/cover.xhtml\"/>", false},
        {"<reference type=\"other.ms-coverimage-standard\" href=\"Text/cover.xhtml\"/>", true},
        {"<reference type=\"Cover\" href=\"Images/c.jpg\"/>", false},
        {"", false},
    };
    for (const auto& [reference, singleImage] : cases) {
        SCOPED_TRACE(reference);
        const std::string manifest = item("c1", "Text/c1.xhtml") + item("img", "Images/c.jpg", "image/jpeg") +
                                     item("page", "Text/cover.xhtml");
        EpubBook epubBook(bookWith(epub::package(manifest, itemref("c1"), "", "<guide>" + reference + "</guide>")));
        OPFService service(epubBook.model());
        ASSERT_EQ(service.loadHtml(epubBook.book.path + ":" + PackageEntry), 0);
        EXPECT_EQ(service.coverIsSingleImage(), singleImage);
    }
}

TEST(OPFServiceTest, StyleSheetsOfMediaTypeTextCssAreListedForTheModel)
{
    // Only a.css qualifies: the media type is compared with regard to case, which excludes
    // "text/CSS", and gone.css is not in the archive.
    const std::string manifest = item("c1", "Text/c1.xhtml") + item("a", "Styles/a.css", "text/css") +
                                 item("b", "Styles/b.css", "text/CSS") + item("gone", "Styles/gone.css", "text/css");
    EpubBook epubBook(bookWith(epub::package(manifest, itemref("c1")))
                          .deflated("OEBPS/Styles/a.css", "p { text-indent: 2em }")
                          .deflated("OEBPS/Styles/b.css", "p { color: blue }"));
    BookModel* model = epubBook.model();
    OPFService service(model);
    ASSERT_EQ(service.loadHtml(epubBook.book.path + ":" + PackageEntry), 0);
    // Style sheets are listed with the archive's path in front, whereas content files are listed
    // as bare entry paths.
    const std::string root = epubBook.book.path + ":OEBPS/Styles/";
    EXPECT_EQ(*model->getStyleSheetPaths(), std::vector<std::string>{root + "a.css"});
    // Parsed when a content file links them, not with the package.
    EXPECT_TRUE(model->getStyleFileCache()->empty());

    // A later run of the same model in memory does not read the package
    // again (this path names none) and keeps the list.
    OPFService again(model);
    EXPECT_EQ(again.loadHtml(epubBook.book.path + ":OEBPS/none.opf"), 0);
    // A size of 1 shows that the second run neither emptied the lists nor added the same files
    // again.
    EXPECT_EQ(model->getHtmlFileNames()->size(), 1u);
    EXPECT_EQ(model->getStyleSheetPaths()->size(), 1u);
}

TEST(OPFServiceTest, CleanNamesAreTheEntryPathAfterTheLastDelimiter)
{
    // The archive's own path may contain a colon, so the split is at the last one; at the first it
    // would give "b.epub:OEBPS/c1.xhtml#s". This relies on hrefs with a colon being refused. A
    // name without a delimiter comes back whole.
    EXPECT_EQ(OPFService::getCleanHtmlName("/books/a:b.epub:OEBPS/c1.xhtml#s"), "OEBPS/c1.xhtml#s");
    EXPECT_EQ(OPFService::getCleanHtmlName("/books/plain/c1.xhtml"), "/books/plain/c1.xhtml");
}
