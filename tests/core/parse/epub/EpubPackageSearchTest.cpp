/*
 * Checks how the package document of an EPUB is located and what is reported when that fails. The
 * search reads META-INF/container.xml first, takes the path of a rootfile, and scans the archive
 * for a .opf entry when no usable path is given. opfFile exposes the search alone, while readModel
 * runs it as its first stage and turns a failure into a result code plus an information text. The
 * table covers the search rules; the single tests after it cover paths, broken files and the
 * delimiter.
 */
#include "core/foundation/io/FileService.h"
#include "core/parse/epub/EpubService.h"
#include "core/parse/epub/OPFService.h"
#include "core/parse/host/ParseResult.h"
#include "tests/core/parse/epub/EpubFixture.h"
#include "tests/support/CapturingLogger.h"
#include "tests/support/TestFSManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

const std::string MinimalPackage = epub::package(epub::item("c1", "c1.xhtml"), epub::itemref("c1"), "");

std::string container(const std::string& rootfiles)
{
    return "<?xml version=\"1.0\"?>\n"
           "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
           "<rootfiles>\n" + rootfiles + "</rootfiles>\n</container>\n";
}

ZipFixture withContainer(const std::string& rootfiles)
{
    ZipFixture zip;
    // The EPUB container format wants this entry first and uncompressed, so it is stored while the
    // others are deflated.
    zip.stored("mimetype", "application/epub+zip");
    zip.deflated("META-INF/container.xml", container(rootfiles));
    return zip;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // text cannot loop forever. The expected messages name the book twice, so replacing the first
    // match alone would not do.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

struct SearchCase {
    const char* name;
    // A function rather than a finished archive, so each one is built only when its case runs.
    std::function<ZipFixture()> zip;
    // The package's entry path; empty when none is found.
    std::string package;
    // The information text when none is found; "<book>" stands for the book path.
    std::string information;
};

} // namespace

TEST(EpubPackageSearchTest, FindsThePackageOrTellsWhyNot)
{
    const std::vector<SearchCase> cases = {
        {"the container names the package",
         [] { return ZipFixture::epub("OEBPS/content.opf").deflated("OEBPS/content.opf", MinimalPackage); },
         "OEBPS/content.opf", ""},
        {"the first rootfile that carries full-path wins",
         [] {
             // The first rootfile has no full-path and is passed over; of the two that have one,
             // document order decides for A/a.opf.
             return withContainer("<rootfile media-type=\"x\"/>\n<rootfile full-path=\"A/a.opf\"/>\n"
                                  "<rootfile full-path=\"B/b.opf\"/>\n")
                 .deflated("A/a.opf", MinimalPackage)
                 .deflated("B/b.opf", MinimalPackage);
         },
         "A/a.opf", ""},
        {"without a rootfile the first .opf in byte order",
         [] {
             // The entries are added out of order to show that archive order does not count.
             // "0.OPF" would sort first by bytes but is not taken, so the extension is compared
             // with case; among the rest "a/y.opf" comes before "b/x.opf".
             return withContainer("")
                 .deflated("b/x.opf", MinimalPackage)
                 .deflated("a/y.opf", MinimalPackage)
                 .deflated("0.OPF", MinimalPackage);
         },
         "a/y.opf", ""},
        {"a prefixed rootfile tag does not count",
         [] {
             return withContainer("<c:rootfile xmlns:c=\"urn:c\" full-path=\"A/a.opf\"/>\n")
                 .deflated("A/a.opf", MinimalPackage)
                 .deflated("B/b.opf", MinimalPackage);
         },
         "A/a.opf", ""},
        {"a full-path that cannot name an entry falls back to the scan",
         [] {
             // The leading slash makes the path unusable as an entry name, so the scan finds the
             // one .opf there is.
             return withContainer("<rootfile full-path=\"/etc/z.opf\"/>\n").deflated("OEBPS/p.opf", MinimalPackage);
         },
         "OEBPS/p.opf", ""},
        {"a full-path is resolved inside the archive",
         [] { return withContainer("<rootfile full-path=\"./x/../OEBPS/p.opf\"/>\n"); },
         "OEBPS/p.opf", ""},
        {"a percent-escaped full-path names the entry it escapes",
         [] {
             // Here %20 stands for a space and %E4%B9%A6 for three UTF-8 bytes, and the entry
             // carries the unescaped name.
             return withContainer("<rootfile full-path=\"My%20Book/%E4%B9%A6.opf\"/>\n")
                 .deflated("My Book/\xE4\xB9\xA6.opf", MinimalPackage);
         },
         "My Book/\xE4\xB9\xA6.opf", ""},
        {"a full-path naming an entry as written is taken so",
         [] {
             // Both readings of the name exist as entries, so this fixes the order: the literal
             // "A%20B" is tried before the unescaped "A B".
             return withContainer("<rootfile full-path=\"A%20B/p.opf\"/>\n")
                 .deflated("A%20B/p.opf", MinimalPackage)
                 .deflated("A B/p.opf", MinimalPackage);
         },
         "A%20B/p.opf", ""},
        {"no container even with a package present",
         [] {
             // The package is present, yet the result is empty: the scan replaces a missing
             // rootfile, not a missing container.
             ZipFixture zip;
             zip.stored("mimetype", "application/epub+zip").deflated("OEBPS/content.opf", MinimalPackage);
             return zip;
         },
         "", "META-INF/container.xml is not exist !! path :<book>:META-INF/container.xml\n filePath : <book>"},
        {"an archive without entries", [] { return ZipFixture(); }, "",
         "META-INF/container.xml is not exist !! path :<book>:META-INF/container.xml\n filePath : <book>"},
        {"no rootfile and no package", [] { return withContainer("").deflated("c1.xhtml", "x"); }, "",
         "Can't find opf !!"},
    };
    for (const SearchCase& searchCase : cases) {
        SCOPED_TRACE(searchCase.name);
        EpubBook epubBook(searchCase.zip());
        // A marker text: it must survive a successful search, which shows that opfFile writes only
        // on failure.
        std::string information = "untouched";
        EpubService service(&epubBook.book, nullptr, Mac, &information, false);
        ASSERT_TRUE(service.init());

        const FileService package = service.opfFile(FileService(epubBook.book.path), &information);
        if (searchCase.package.empty()) {
            EXPECT_EQ(package.path(), FileService::NO_FILE.path());
            EXPECT_EQ(information, replaceAll(searchCase.information, "<book>", epubBook.book.path));
            // Emptied so that the next check sees the text written by readModel and not the one
            // left by opfFile.
            information.clear();
            EXPECT_EQ(service.readModel(0, true), ParseResult::NoPackage);
            EXPECT_EQ(information, replaceAll(searchCase.information, "<book>", epubBook.book.path));
        } else {
            // The search need not prove that the entry exists. In the case with
            // "./x/../OEBPS/p.opf" the archive has no such entry, and the cleaned path
            // "OEBPS/p.opf" is still returned.
            EXPECT_EQ(package.path(), epubBook.book.path + ":" + searchCase.package);
            EXPECT_EQ(information, "untouched");
        }
    }
}

TEST(EpubPackageSearchTest, APackageFileNamedDirectlyIsThePackage)
{
    TempDir folder;
    // The package lies on disk as a plain file, so there is no container to read and the path must
    // come back unchanged.
    const std::string path = folder.write("unpacked/content.opf", MinimalPackage);
    Book book;
    book.bookId = "epub-direct-opf";
    book.path = path;
    std::string information;
    EpubService service(&book, nullptr, Mac, &information, false);
    EXPECT_EQ(service.opfFile(FileService(path), &information).path(), path);
    EXPECT_EQ(information, "");
}

TEST(EpubPackageSearchTest, TheBookArchiveOfAFileIsReadAsZip)
{
    // Neither path has to exist, as only the text is taken apart: the entry part behind the
    // delimiter is dropped. The second path shows that ZIP is set whatever the extension.
    const FileService fromPackage = EpubService::epubFile(FileService("/b/x.epub:OEBPS/content.opf"));
    EXPECT_EQ(fromPackage.path(), "/b/x.epub");
    EXPECT_EQ(fromPackage.archiveType(), FileService::ZIP);
    const FileService fromBook = EpubService::epubFile(FileService("/b/x.book"));
    EXPECT_EQ(fromBook.path(), "/b/x.book");
    EXPECT_EQ(fromBook.archiveType(), FileService::ZIP);
}

TEST(EpubPackageSearchTest, AMissingBookFileGives400WithItsPath)
{
    TempDir folder;
    Book book;
    book.bookId = "epub-missing-file";
    book.path = folder.file("none.epub");
    std::string information;
    EpubService service(&book, nullptr, Mac, &information, false);
    ASSERT_TRUE(service.init());
    EXPECT_EQ(service.readModel(0, true), ParseResult::NoPackage);
    // A file that is absent gets its own text, although the result code is the same as for an
    // archive without a container.
    EXPECT_EQ(information, "d is zero ; d : " + book.path + " n : " + book.path);
    service.clear();
}

TEST(EpubPackageSearchTest, AFileThatIsNoZipArchiveHasNoContainer)
{
    TempDir folder;
    Book book;
    book.bookId = "epub-not-a-zip";
    book.path = folder.write("text.epub", "just some text, not an archive");
    std::string information;
    EpubService service(&book, nullptr, Mac, &information, false);
    ASSERT_TRUE(service.init());
    EXPECT_EQ(service.readModel(0, true), ParseResult::NoPackage);
    // The file exists but yields no entries, so the message is the one for a missing container
    // rather than the one for a missing file.
    EXPECT_EQ(information, "META-INF/container.xml is not exist !! path :" + book.path +
                               ":META-INF/container.xml\n filePath : " + book.path);
    service.clear();
}

TEST(EpubPackageSearchTest, AnUnreadablePackageGives401AndNoContentFiles)
{
    // In both books the container names a package, so the search succeeds and the failure belongs
    // to reading it, hence a different code from NoPackage. The first has no entry of that name;
    // the second has bytes FF FE in its XML declaration, which cannot occur in UTF-8.
    const std::vector<std::pair<const char*, ZipFixture>> books = {
        {"the named package is missing", ZipFixture::epub("OEBPS/none.opf").deflated("OEBPS/c1.xhtml", "x")},
        {"the package's head is not UTF-8",
         ZipFixture::epub("content.opf").deflated("content.opf", "<?xml version=\"1.0\" encoding=\"\xff\xfe\"?>\n"
                                                                 "<package/>")},
    };
    for (const auto& [name, zip] : books) {
        SCOPED_TRACE(name);
        EpubBook epubBook(zip);
        std::string information;
        EpubService service(&epubBook.book, nullptr, Mac, &information, false);
        ASSERT_TRUE(service.init());
        EXPECT_EQ(service.readModel(0, true), ParseResult::PackageUnreadable);
        EXPECT_TRUE(epubBook.model()->getHtmlFileNames()->empty());
    }
}

TEST(EpubPackageSearchTest, WorksWithTheApplicationsDelimiter)
{
    // Set up before the book and the service, so that paths built from here on use '?' where the
    // other tests expect ':'.
    TestFSManager manager('?');
    EpubBook epubBook(ZipFixture::epub("OEBPS/content.opf")
                          .deflated("OEBPS/content.opf", MinimalPackage)
                          .deflated("OEBPS/c1.xhtml", epub::chapter("one")));
    std::string information;
    // This read is meant to succeed and so runs on into the parse pipeline, which needs a host;
    // the failing reads above pass null.
    EpubService service(&epubBook.book, epubBook.client.get(), Mac, &information, false);
    ASSERT_TRUE(service.init());
    ASSERT_EQ(service.readModel(0, true), ParseResult::Success);
    // The prefix ends at the archive and does not include the package's folder; OEBPS/ is part of
    // each content file name instead. Prefix and name together give the full path.
    EXPECT_EQ(service.getOPFService()->getChapterPrefix(), epubBook.book.path + "?");
    EXPECT_EQ(*epubBook.model()->getHtmlFileNames(), std::vector<std::string>{"OEBPS/c1.xhtml"});
}
