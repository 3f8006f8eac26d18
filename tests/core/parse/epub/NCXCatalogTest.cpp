/*
 * Checks how OPFService turns a book's NCX or EPUB 3 navigation document into the model's catalog.
 * Most tests zip a small book, load its package with loadHtml() and then call makeCatalogs(),
 * which needs the package read first to know where the table of contents lies. The result has two
 * forms: a tree under the catalog root that owns the entries, and a flat list of pointers into
 * that tree. The tests compare titles, links, levels and order in one or both.
 */
#include "core/foundation/model/Catalog.h"
#include "core/foundation/xml/XMLParser.h"
#include "core/parse/epub/OPFService.h"
#include "tests/core/parse/epub/EpubFixture.h"
#include "tests/support/CapturingLogger.h"
#include "tests/support/TestFSManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using epub::item;
using epub::itemref;
using epub::navOpen;
using epub::navPoint;

namespace {

const std::string PackageEntry = "OEBPS/content.opf";

// A book whose package in OEBPS names the NCX at ncxHref (relative to OEBPS);
// an empty document leaves the NCX out of the archive.
ZipFixture tocBook(const std::string& ncxHref, const std::string& ncxDocument)
{
    // The id "ncx" is what the spine refers to; the item is listed even when no document is given,
    // which makes a book whose NCX is named but missing.
    const std::string manifest = item("c1", "Text/c1.xhtml") + item("c2", "Text/c2.xhtml") +
                                 item("ncx", ncxHref, "application/x-dtbncx+xml");
    ZipFixture zip = ZipFixture::epub(PackageEntry);
    zip.deflated(PackageEntry, epub::package(manifest, itemref("c1") + itemref("c2")))
        .deflated("OEBPS/Text/c1.xhtml", epub::chapter("one"))
        .deflated("OEBPS/Text/c2.xhtml", epub::chapter("two"));
    if (!ncxDocument.empty()) {
        // Turns the href into an entry name: "toc.ncx" becomes "OEBPS/toc.ncx", while "../toc.ncx"
        // leaves the package's folder and becomes "toc.ncx". One leading step up is all that is
        // handled.
        const bool atRoot = ncxHref.compare(0, 3, "../") == 0;
        zip.deflated(atRoot ? ncxHref.substr(3) : "OEBPS/" + ncxHref, ncxDocument);
    }
    return zip;
}

// Reads the book's package and builds its catalog; returns the flat list.
std::vector<Catalog*> buildCatalog(EpubBook& epubBook)
{
    OPFService service(epubBook.model());
    // loadHtml() returns 0 on success. This is an EXPECT because ASSERT macros can be used only in
    // functions returning void.
    EXPECT_EQ(service.loadHtml(epubBook.book.path + ":" + PackageEntry), 0);
    service.makeCatalogs(epubBook.model()->getCatalogRoot());
    // The vector is a copy but its pointers lead to entries owned by the model's tree, so the book
    // passed in must outlive the result. The service itself may go.
    return *epubBook.model()->getCatalogList();
}

// Titles of the flat list, in its order.
std::vector<std::string> titles(const std::vector<Catalog*>& catalogs)
{
    std::vector<std::string> result;
    for (const Catalog* catalog : catalogs) {
        result.push_back(catalog->title);
    }
    return result;
}

// The same for one level of the tree, whose nodes own their children.
std::vector<std::string> titles(const std::vector<std::unique_ptr<Catalog>>& catalogs)
{
    std::vector<std::string> result;
    for (const auto& catalog : catalogs) {
        result.push_back(catalog->title);
    }
    return result;
}

using Titles = std::vector<std::string>;

} // namespace

TEST(NCXCatalogTest, WithoutPlayOrderTheDocumentOrderStays)
{
    // navOpen() leaves its navPoint open, so b and the entry without a label become children of a
    // until the closing tag. An empty label is shown as "...".
    EpubBook epubBook(tocBook("toc.ncx", epub::ncx(navOpen("a", "Text/c1.xhtml") + navPoint("b", "Text/c1.xhtml#b") +
                                                   navPoint("", "Text/c1.xhtml#c") + "</navPoint>\n" +
                                                   navPoint("d", "Text/c2.xhtml"))));
    const std::vector<Catalog*> list = buildCatalog(epubBook);

    EXPECT_EQ(titles(list), (Titles{"a", "b", "...", "d"}));
    const Catalog* root = epubBook.model()->getCatalogRoot();
    EXPECT_EQ(titles(root->children), (Titles{"a", "d"}));
    EXPECT_EQ(titles(root->children[0]->children), (Titles{"b", "..."}));
    // Without play orders, both numbers are the entry's place in the document, counted through all
    // levels.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(list[i]->index, i);
        EXPECT_EQ(list[i]->order, i);
    }
    EXPECT_EQ(list[0]->level, 0);
    EXPECT_EQ(list[1]->level, 1);
    EXPECT_EQ(list[3]->level, 0);
    EXPECT_EQ(list[0]->link, "OEBPS/Text/c1.xhtml");
    EXPECT_EQ(list[1]->link, "OEBPS/Text/c1.xhtml#b");
}

TEST(NCXCatalogTest, PlayOrderSortsSiblingsAndTheFlatListAsNumbers)
{
    // The play orders 10 and 9 tell numbers from text: compared as text, "10" would come before
    // "9" and b before c.
    EpubBook epubBook(tocBook("toc.ncx", epub::ncx(navOpen("a", "Text/c1.xhtml", "3") +
                                                   navPoint("b", "Text/c1.xhtml#b", "10") +
                                                   navPoint("c", "Text/c1.xhtml#c", "9") + "</navPoint>\n" +
                                                   navPoint("d", "Text/c2.xhtml", "1"))));
    const std::vector<Catalog*> list = buildCatalog(epubBook);

    // The flat list is sorted by play order across levels: d 1, a 3, c 9, b 10.
    EXPECT_EQ(titles(list), (Titles{"d", "a", "c", "b"}));
    const Catalog* root = epubBook.model()->getCatalogRoot();
    EXPECT_EQ(titles(root->children), (Titles{"d", "a"}));
    EXPECT_EQ(titles(root->children[1]->children), (Titles{"c", "b"}));
    // index and order keep the document order.
    EXPECT_EQ(list[0]->index, 3);
    // d is the last of four entries in the document, hence 3 although it is now first; b was
    // second and keeps 1.
    EXPECT_EQ(list[0]->order, 3);
    EXPECT_EQ(list[3]->index, 1);
}

TEST(NCXCatalogTest, EntriesSharingAPlayOrderEachAppearOnceInDocumentOrder)
{
    // Ties occur at two places: a and b share 1, and d shares 2 with its own children e and f.
    EpubBook epubBook(tocBook("toc.ncx", epub::ncx(navPoint("a", "Text/c1.xhtml#a", "1") +
                                                   navPoint("b", "Text/c1.xhtml#b", "1") +
                                                   navPoint("c", "Text/c1.xhtml", "0") +
                                                   navOpen("d", "Text/c2.xhtml", "2") +
                                                   navPoint("e", "Text/c2.xhtml#e", "2") +
                                                   navPoint("f", "Text/c2.xhtml#f", "2") + "</navPoint>\n")));
    const std::vector<Catalog*> list = buildCatalog(epubBook);

    // c moves to the front with 0, and entries with equal numbers keep their document order, so
    // the parent d stays ahead of e and f in the flat list.
    EXPECT_EQ(titles(list), (Titles{"c", "a", "b", "d", "e", "f"}));
    const Catalog* root = epubBook.model()->getCatalogRoot();
    EXPECT_EQ(titles(root->children), (Titles{"c", "a", "b", "d"}));
    EXPECT_EQ(titles(root->children[3]->children), (Titles{"e", "f"}));
}

TEST(NCXCatalogTest, LinksResolveAgainstTheNcxFilesOwnFolder)
{
    // The NCX lies in OEBPS/nav, so "../Text/c1.xhtml#s1" becomes "OEBPS/Text/c1.xhtml#s1". %20 is
    // decoded to a space even though the book has no such file. A link starting with a slash and
    // one made of a fragment alone give an empty link. The colon after "#" belongs to the fragment
    // and must not be taken for the delimiter between archive and entry.
    const std::string navMap = navPoint("up", "../Text/c1.xhtml#s1") + navPoint("space", "../Text/c%202.xhtml") +
                               navPoint("here", "local.xhtml") + navPoint("climb", "./../../../Text/c2.xhtml") +
                               navPoint("absolute", "/OEBPS/Text/c1.xhtml") + navPoint("fragment only", "#x") +
                               navPoint("colon in fragment", "../Text/c1.xhtml#a:b");
    // Run with two delimiters between a book's path and its entry; the links must be the same,
    // since they hold entry names only.
    for (const char delimiter : {':', '?'}) {
        SCOPED_TRACE(delimiter);
        TestFSManager manager(delimiter);
        EpubBook epubBook(tocBook("nav/toc.ncx", epub::ncx(navMap)));
        OPFService service(epubBook.model());
        // The path is put together by the manager, so that it carries the delimiter under test
        // instead of a fixed colon.
        ASSERT_EQ(service.loadHtml(manager.entryPath(epubBook.book.path, PackageEntry)), 0);
        service.makeCatalogs(epubBook.model()->getCatalogRoot());

        std::vector<std::string> links;
        for (const Catalog* catalog : *epubBook.model()->getCatalogList()) {
            links.push_back(catalog->link);
        }
        // "climb" leaves the archive's root and names no file there: the
        // content file ending with its path is meant.
        EXPECT_EQ(links, (Titles{"OEBPS/Text/c1.xhtml#s1", "OEBPS/Text/c 2.xhtml", "OEBPS/nav/local.xhtml",
                                 "OEBPS/Text/c2.xhtml", "", "", "OEBPS/Text/c1.xhtml#a:b"}));
    }
}

// A maker that writes the NCX's links relative to the content folder, while
// the NCX lies beside the package: each link means the first content file in
// reading order whose path ends with it.
TEST(NCXCatalogTest, LinksWrittenForAnotherFolderFindTheirFileInReadingOrder)
{
    // Both guide/intro.xhtml and de/guide/intro.xhtml end with "intro.xhtml". The spine below puts
    // "en" first and "de" last, so the guide's own page is the one to be found.
    const std::string manifest = item("en", "guide/intro.xhtml") + item("de", "de/guide/intro.xhtml") +
                                 item("en2", "guide/setup.xhtml") + item("ncx", "toc.ncx", "application/x-dtbncx+xml");
    ZipFixture zip = ZipFixture::epub(PackageEntry);
    zip.deflated(PackageEntry, epub::package(manifest, itemref("en") + itemref("en2") + itemref("de")))
        .deflated("OEBPS/guide/intro.xhtml", epub::chapter("intro"))
        .deflated("OEBPS/guide/setup.xhtml", epub::chapter("setup"))
        .deflated("OEBPS/de/guide/intro.xhtml", epub::chapter("einleitung"))
        .deflated("OEBPS/toc.ncx", epub::ncx(navPoint("intro", "intro.xhtml") + navPoint("setup", "setup.xhtml#s") +
                                             navPoint("found", "guide/intro.xhtml") +
                                             navPoint("nowhere", "missing.xhtml")));
    EpubBook epubBook(zip);
    std::vector<std::string> links;
    for (const Catalog* catalog : buildCatalog(epubBook)) {
        links.push_back(catalog->link);
    }
    // "intro.xhtml" beside the NCX would be OEBPS/intro.xhtml, which does not exist, so the search
    // by ending finds the file in guide. "setup.xhtml#s" is found likewise and keeps its fragment.
    // "guide/intro.xhtml" names a file directly, and "missing.xhtml", which matches nothing, keeps
    // its plain resolved path.
    EXPECT_EQ(links, (Titles{"OEBPS/guide/intro.xhtml", "OEBPS/guide/setup.xhtml#s", "OEBPS/guide/intro.xhtml",
                             "OEBPS/missing.xhtml"}));
}

TEST(NCXCatalogTest, AnNcxAtTheArchivesRootOutsideThePackageFolder)
{
    // The NCX is the entry toc.ncx at the root, so its links start there. Resolved against the
    // package's folder, this one would become OEBPS/OEBPS/Text/c1.xhtml.
    EpubBook epubBook(tocBook("../toc.ncx", epub::ncx(navPoint("one", "OEBPS/Text/c1.xhtml"))));
    const std::vector<Catalog*> list = buildCatalog(epubBook);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->link, "OEBPS/Text/c1.xhtml");
}

TEST(NCXCatalogTest, ARebuildReplacesTheCatalog)
{
    EpubBook epubBook(tocBook("toc.ncx", epub::ncx(navOpen("a", "Text/c1.xhtml") + navPoint("b", "Text/c2.xhtml") +
                                                   "</navPoint>\n")));
    OPFService service(epubBook.model());
    ASSERT_EQ(service.loadHtml(epubBook.book.path + ":" + PackageEntry), 0);
    Catalog* root = epubBook.model()->getCatalogRoot();
    service.makeCatalogs(root);
    // The second call gets the same root, already filled. If it only added entries, the list would
    // read a, b, a, b and the root would have two children.
    service.makeCatalogs(root);
    EXPECT_EQ(titles(*epubBook.model()->getCatalogList()), (Titles{"a", "b"}));
    EXPECT_EQ(titles(root->children), (Titles{"a"}));
}

TEST(NCXCatalogTest, WithoutAReadableNcxTheCatalogStaysAsItIs)
{
    struct Case {
        const char* name;
        ZipFixture zip;
        const char* logged;
    };
    // Three ways to have no usable NCX: none is named, the named file is absent, or its XML
    // declaration gives an encoding containing the byte 0xFF, which is not valid UTF-8. The text
    // in each case is what must be logged.
    const std::vector<Case> cases = {
        {"no NCX named by the spine",
         ZipFixture::epub(PackageEntry)
             .deflated(PackageEntry, epub::package(item("c1", "Text/c1.xhtml"), itemref("c1"), ""))
             .deflated("OEBPS/Text/c1.xhtml", epub::chapter("one")),
         "None ncx file !!"},
        {"the NCX is not in the archive", tocBook("toc.ncx", ""), "read ncx fail : "},
        {"the NCX's head is not UTF-8", tocBook("toc.ncx", "<?xml version=\"1.0\" encoding=\"\xff\"?><ncx/>"),
         "read ncx fail : "},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A new capture for each case, so that the count below covers this case alone.
        ScopedCapturingLogger capture;
        EpubBook epubBook(testCase.zip);
        Catalog* root = epubBook.model()->getCatalogRoot();
        // An entry placed by hand stands for an earlier catalog. The tree owns it and the flat
        // list gets only its address, as in a built catalog, so both forms can be checked for
        // being left alone.
        root->children.push_back(std::make_unique<Catalog>());
        root->children.back()->title = "kept";
        epubBook.model()->getCatalogList()->push_back(root->children.back().get());

        EXPECT_EQ(titles(buildCatalog(epubBook)), (Titles{"kept"}));
        EXPECT_EQ(titles(root->children), (Titles{"kept"}));
        EXPECT_EQ(capture.log().count(testCase.logged), 1u);
    }
}

// Makes a chain in which each navPoint holds the next. The label and content come before the
// nested point, so every entry is complete when the next level opens. A depth of 2 gives two
// entries, at levels 0 and 1.
static std::string nestedNavMap(int depth)
{
    std::string navMap;
    for (int i = 0; i < depth; ++i) {
        navMap += "<navPoint><navLabel><text>x</text></navLabel><content src=\"Text/c1.xhtml\"/>";
    }
    for (int i = 0; i < depth; ++i) {
        navMap += "</navPoint>";
    }
    return navMap;
}

TEST(NCXCatalogTest, ADeeplyNestedMapIsBuiltWithoutRecursion)
{
    constexpr int Depth = 1000;
    EpubBook epubBook(tocBook("toc.ncx", epub::ncx(nestedNavMap(Depth))));
    const std::vector<Catalog*> list = buildCatalog(epubBook);
    ASSERT_EQ(list.size(), static_cast<std::size_t>(Depth));
    // Levels count from 0, so the innermost of 1000 entries is at 999.
    EXPECT_EQ(list.back()->level, Depth - 1);

    // Nesting deeper than any document's is cut short: the entries before stay.
    EpubBook deeper(tocBook("toc.ncx", epub::ncx(nestedNavMap(20000))));
    const std::vector<Catalog*> cut = buildCatalog(deeper);
    // The exact place of the cut is left open: at least the 1000 levels built above must survive,
    // and the number of entries must stay below the parser's depth limit.
    EXPECT_GE(cut.size(), static_cast<std::size_t>(Depth));
    EXPECT_LT(cut.size(), static_cast<std::size_t>(XMLParser::MaxDepth));
}

namespace {

// An EPUB 3 navigation document whose body holds the given navs.
std::string navDocument(const std::string& navs)
{
    // The epub prefix is declared on the root element because the navs passed in use epub:type,
    // which would otherwise have an undeclared prefix.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\">"
           "<head><title>toc</title></head><body>\n" + navs + "</body></html>\n";
}

// A book with two chapters whose manifest lists the given items besides;
// the files are (entry, document) pairs.
ZipFixture tocBookWith(const std::string& items, const std::string& spineAttributes,
                       const std::vector<std::pair<std::string, std::string>>& files)
{
    // The attributes go into the spine's tag as they are, so a caller writes them with a leading
    // space, as in " toc=\"ncx\"". The entries in files are full names such as "OEBPS/toc.ncx",
    // while the hrefs in items are relative to OEBPS.
    ZipFixture zip = ZipFixture::epub(PackageEntry);
    zip.deflated(PackageEntry, epub::package(item("c1", "Text/c1.xhtml") + item("c2", "Text/c2.xhtml") + items,
                                             itemref("c1") + itemref("c2"), spineAttributes))
        .deflated("OEBPS/Text/c1.xhtml", epub::chapter("one"))
        .deflated("OEBPS/Text/c2.xhtml", epub::chapter("two"));
    for (const auto& [entry, document] : files) {
        zip.deflated(entry, document);
    }
    return zip;
}

// The value "nav" in properties is what marks the item as the navigation document; the id and the
// file name play no part in that.
std::string navItem(const std::string& href)
{
    return "<item id=\"nav\" href=\"" + href + "\" media-type=\"application/xhtml+xml\" properties=\"nav\"/>\n";
}

// A plain copy of what is compared in a catalog entry, so that a whole list can be checked in one
// comparison.
struct Entry {
    int level;
    std::string title;
    std::string link;
    bool operator==(const Entry& other) const
    {
        return level == other.level && title == other.title && link == other.link;
    }
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the same
// namespace as Entry. Without it, a failed comparison would print the entries as raw bytes.
void PrintTo(const Entry& entry, std::ostream* out)
{
    *out << "{" << entry.level << ", \"" << entry.title << "\", \"" << entry.link << "\"}";
}

std::vector<Entry> entries(const std::vector<Catalog*>& list)
{
    std::vector<Entry> result;
    for (const Catalog* catalog : list) {
        result.push_back({catalog->level, catalog->title, catalog->link});
    }
    return result;
}

} // namespace

TEST(NCXCatalogTest, AnEpub3NavigationDocumentIsTheTableOfContents)
{
    // Only the nav of type "toc" may yield entries; landmarks and the page list surround it, so
    // neither taking the first nav nor the last one would pass. Inside it are a label broken over
    // lines, a label made of two elements, a heading without a link, and a link wrapped in a span.
    const std::string navs =
        "<nav epub:type=\"landmarks\" hidden=\"\"><ol><li><a href=\"../Text/c1.xhtml\">Start</a></li></ol></nav>\n"
        "<nav epub:type=\"toc\" id=\"toc\"><h1>Contents</h1><ol>\n"
        "<li><a href=\"../Text/c1.xhtml\">\n    One\n  </a>\n"
        "  <ol><li><a href=\"../Text/c1.xhtml#s1\"><span>1.</span> <em>First</em></a></li></ol></li>\n"
        "<li><span>Part without a link</span><ol><li><a href=\"../Text/c%202.xhtml#x\">Two</a></li>"
        "<li><a href=\"../Text/c1.xhtml#y\">Three</a></li></ol></li>\n"
        "<li><span><a href=\"../Text/c2.xhtml\">Linked span</a></span></li>\n"
        "</ol></nav>\n"
        "<nav epub:type=\"page-list\" hidden=\"\"><ol><li><a href=\"../Text/c2.xhtml#p1\">1</a></li></ol></nav>\n";
    EpubBook epubBook(tocBookWith(navItem("nav/nav.xhtml"), "", {{"OEBPS/nav/nav.xhtml", navDocument(navs)}}));
    const std::vector<Catalog*> list = buildCatalog(epubBook);

    // The heading without a link takes the link of its first child, so that choosing it leads
    // somewhere. Line breaks around "One" are dropped, and the space between "1." and "First" is
    // kept.
    EXPECT_EQ(entries(list), (std::vector<Entry>{{0, "One", "OEBPS/Text/c1.xhtml"},
                                                 {1, "1. First", "OEBPS/Text/c1.xhtml#s1"},
                                                 {0, "Part without a link", "OEBPS/Text/c 2.xhtml#x"},
                                                 {1, "Two", "OEBPS/Text/c 2.xhtml#x"},
                                                 {1, "Three", "OEBPS/Text/c1.xhtml#y"},
                                                 {0, "Linked span", "OEBPS/Text/c2.xhtml"}}));
    const Catalog* root = epubBook.model()->getCatalogRoot();
    // Asserted, as the next line reaches for the second child.
    ASSERT_EQ(titles(root->children), (Titles{"One", "Part without a link", "Linked span"}));
    EXPECT_EQ(titles(root->children[1]->children), (Titles{"Two", "Three"}));
}

TEST(NCXCatalogTest, TheTableOfContentsComesFromTheNcxElseTheNavigationDocument)
{
    // The two sources give different titles, so the title alone tells which one was used.
    const std::string navToc =
        navDocument("<nav epub:type=\"toc\"><ol><li><a href=\"Text/c1.xhtml\">from nav</a></li></ol></nav>");
    const std::string ncx = epub::ncx(navPoint("from ncx", "Text/c2.xhtml"));
    const std::string ncxItem = item("ncx", "toc.ncx", "application/x-dtbncx+xml");
    struct Case {
        const char* name;
        std::string items;
        std::string spineAttributes;
        std::vector<std::pair<std::string, std::string>> files;
        Titles expected;
    };
    // Together the cases fix the rule: an NCX with entries wins over the navigation document,
    // however it was found, and the navigation document is used when the NCX is absent, missing
    // from the archive or empty. "TOC.NCX" with a general XML type shows that the name is
    // recognized in capitals too. A nav without a type counts as a table of contents, but one
    // typed as landmarks does not.
    const std::vector<Case> cases = {
        {"a navigation document alone", navItem("nav.xhtml"), "", {{"OEBPS/nav.xhtml", navToc}}, {"from nav"}},
        {"an NCX the spine does not name", ncxItem, "", {{"OEBPS/toc.ncx", ncx}}, {"from ncx"}},
        {"an NCX known by its file name alone", item("x", "TOC.NCX", "text/xml"), "", {{"OEBPS/TOC.NCX", ncx}},
         {"from ncx"}},
        {"both, disagreeing", navItem("nav.xhtml") + ncxItem, " toc=\"ncx\"",
         {{"OEBPS/nav.xhtml", navToc}, {"OEBPS/toc.ncx", ncx}}, {"from ncx"}},
        {"both, the NCX without entries", navItem("nav.xhtml") + ncxItem, " toc=\"ncx\"",
         {{"OEBPS/nav.xhtml", navToc}, {"OEBPS/toc.ncx", epub::ncx("")}}, {"from nav"}},
        {"both, the NCX missing from the book", navItem("nav.xhtml") + ncxItem, " toc=\"ncx\"",
         {{"OEBPS/nav.xhtml", navToc}}, {"from nav"}},
        {"a navigation document without a table of contents", navItem("nav.xhtml") + ncxItem, " toc=\"ncx\"",
         {{"OEBPS/nav.xhtml", navDocument("<nav epub:type=\"landmarks\"><ol><li><a href=\"Text/c1.xhtml\">x</a>"
                                          "</li></ol></nav>")},
          {"OEBPS/toc.ncx", ncx}},
         {"from ncx"}},
        {"a navigation document missing from the book", navItem("nav.xhtml") + ncxItem, " toc=\"ncx\"",
         {{"OEBPS/toc.ncx", ncx}}, {"from ncx"}},
        {"an untyped nav", navItem("nav.xhtml"), "",
         {{"OEBPS/nav.xhtml", navDocument("<nav><ol><li><a href=\"Text/c1.xhtml\">untyped</a></li></ol></nav>")}},
         {"untyped"}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EpubBook epubBook(tocBookWith(testCase.items, testCase.spineAttributes, testCase.files));
        EXPECT_EQ(titles(buildCatalog(epubBook)), testCase.expected);
    }
}

TEST(NCXCatalogTest, AnNcxLabelIsFoldedToOneLine)
{
    // Each run of line breaks and spaces becomes one space and both ends are trimmed, which gives
    // "Chapter One". A label of white space alone is then empty and is shown as "...", like one
    // with no text at all.
    EpubBook epubBook(tocBook("toc.ncx", epub::ncx(navPoint("\n      Chapter\n      One  ", "Text/c1.xhtml") +
                                                   navPoint(" \n ", "Text/c2.xhtml"))));
    EXPECT_EQ(titles(buildCatalog(epubBook)), (Titles{"Chapter One", "..."}));
}
