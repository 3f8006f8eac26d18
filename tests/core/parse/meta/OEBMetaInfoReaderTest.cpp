/*
 * Checks how title, author, publisher, language and cover id get from a package's metadata section
 * into a Book. The fixture writes each package into a new EPUB and runs a new reader on one shared
 * Book, so values from an earlier read stay visible to later checks in the same test. The reader
 * sets only fields for which it finds a usable value and stops where the metadata section ends. It
 * answers false when the package cannot be read, and true even when no section is recognised.
 */
#include "tests/support/Corpus.h"
#include "core/parse/meta/OEBMetaInfoReader.h"

#include "core/foundation/io/FileService.h"
#include "core/foundation/model/Book.h"
#include "tests/core/parse/meta/EpubFixture.h"
#include "tests/support/CapturingLogger.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class OEBMetaInfoReaderTest : public ::testing::Test {
protected:
    // Reads the package into book and returns readMetainfo's answer.
    bool read(const std::string& opf)
    {
        const std::string path = fixture.book("b" + std::to_string(++books) + ".epub", opf);
        return OEBMetaInfoReader(&book).readMetainfo(FileService(fixture.package(path)));
    }

    EpubFixture fixture;
    Book book;
    int books = 0;
};

TEST_F(OEBMetaInfoReaderTest, ReadsTheMetadataSection)
{
    // Values are trimmed at both ends, while the double space inside the title stays. The creator
    // with the role aut is the one stored, and the empty creator after it does not clear it. The
    // meta name matches in any case, and its content is kept as written.
    ASSERT_TRUE(read(EpubFixture::opf("<dc:title>\n   Der  Titel \t\n</dc:title>\n"
                                      "<dc:creator opf:role=\"edt\">First</dc:creator>\n"
                                      "<dc:creator opf:role=\"aut\">  Second Author </dc:creator>\n"
                                      "<dc:creator></dc:creator>\n"
                                      "<dc:publisher>Verlag</dc:publisher>\n"
                                      "<dc:language>de-AT</dc:language>\n"
                                      "<meta name=\"COVER\" content=\"Cover Image.jpg\"/>")));
    EXPECT_EQ(book.title, "Der  Titel");
    EXPECT_EQ(book.author, "Second Author");
    EXPECT_EQ(book.publisher, "Verlag");
    EXPECT_EQ(book.language, "de");
    EXPECT_EQ(book.coverId, "Cover Image.jpg");
}

TEST_F(OEBMetaInfoReaderTest, KeepsOnlyTheLanguageCode)
{
    // The code is cut at the first '-' or '_', whichever comes first: "pt-BR_x" gives pt and
    // "fr_CA-y" gives fr. A separator at the very start leaves an empty code, which is still
    // stored.
    const struct {
        const char* written;
        const char* stored;
    } cases[] = {
        {"zh-CN", "zh"}, {"en_US", "en"}, {"-x", ""}, {"_x", ""}, {"pt-BR_x", "pt"},
        {"fr_CA-y", "fr"}, {" en \n", "en"}, {"ja", "ja"},
    };
    for (const auto& c : cases) {
        // Resetting the field shows that each value, the empty ones included, was written by this
        // read and is not left over from the row before.
        book.language = "unset";
        ASSERT_TRUE(read(EpubFixture::opf(std::string("<dc:language>") + c.written + "</dc:language>")));
        EXPECT_EQ(book.language, c.stored) << c.written;
    }
}

TEST_F(OEBMetaInfoReaderTest, OverwritesOnlyTheValuesItReads)
{
    book.title = "Shelf title";
    book.author = "Shelf author";
    book.publisher = "Shelf publisher";
    book.language = "xx";
    book.coverId = "old";
    // A title of blanks only counts as no value, and so does a cover entry without content.
    // Publisher and language do not occur at all, so the author is the only field that changes.
    ASSERT_TRUE(read(EpubFixture::opf("<dc:title>  </dc:title><dc:creator>New author</dc:creator>"
                                      "<meta name=\"cover\"/><meta name=\"other\" content=\"c\"/>")));
    EXPECT_EQ(book.title, "Shelf title");
    EXPECT_EQ(book.author, "New author");
    EXPECT_EQ(book.publisher, "Shelf publisher");
    EXPECT_EQ(book.language, "xx");
    EXPECT_EQ(book.coverId, "old");
}

TEST_F(OEBMetaInfoReaderTest, AnUnreadablePackageLeavesTheBookAlone)
{
    // The logger has to exist before the read so that it can catch the message counted at the end.
    ScopedCapturingLogger logger;
    book.title = "Shelf title";
    book.publisher = "Shelf publisher";
    const std::string path = fixture.book("b.epub", EpubFixture::opf("<dc:title>T</dc:title>"));

    // The book itself is valid and has a title; only the requested entry is missing. T in the
    // title would mean that another package had been read.
    EXPECT_FALSE(OEBMetaInfoReader(&book).readMetainfo(FileService(fixture.entry(path, "OEBPS/missing.opf"))));
    EXPECT_EQ(book.title, "Shelf title");
    EXPECT_EQ(book.publisher, "Shelf publisher");
    EXPECT_EQ(logger.log().count("Reading book base info fail ....."), 1u);
}

TEST_F(OEBMetaInfoReaderTest, StopsAtTheEndOfTheMetadataSection)
{
    // The third argument lands after the manifest, so this second metadata section comes late in
    // the document. Reading on would replace Inside with After and set the publisher.
    ASSERT_TRUE(read(EpubFixture::opf("<dc:title>Inside</dc:title>", "",
                                      "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
                                      "<dc:title>After</dc:title><dc:publisher>P</dc:publisher></metadata>")));
    EXPECT_EQ(book.title, "Inside");
    EXPECT_EQ(book.publisher, "");
}

TEST_F(OEBMetaInfoReaderTest, ReadsTheOlderPackageLayout)
{
    // Here the package has no namespace, so the section opens at dc-metadata and not at the plain
    // metadata tag around it. The capitalised element names and the older Dublin Core namespace
    // are accepted as well.
    ASSERT_TRUE(read("<?xml version=\"1.0\"?>\n<package unique-identifier=\"id\"><metadata>"
                     "<dc-metadata xmlns:dc=\"http://purl.org/metadata/dublin_core\">"
                     "<dc:Title>Old Book</dc:Title><dc:Creator>Old Author</dc:Creator>"
                     "<dc:Language>en-GB</dc:Language></dc-metadata>"
                     "<x-metadata><meta name=\"cover\" content=\"c1\"/></x-metadata>"
                     "</metadata></package>"));
    EXPECT_EQ(book.title, "Old Book");
    EXPECT_EQ(book.author, "Old Author");
    EXPECT_EQ(book.language, "en");
    // The section ended with "dc-metadata"; the meta entry after it is not read.
    EXPECT_EQ(book.coverId, "");
}

TEST_F(OEBMetaInfoReaderTest, AnUnprefixedMetadataTagNeedsThePackageNamespace)
{
    // The same section goes into three packages that differ only in their default namespace. The
    // accepted one has to come last: the Book is shared, so its title would otherwise remain and
    // hide the two refusals. These still answer true, since a package without a recognised section
    // is not an error.
    const std::string metadata = "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
                                 "<dc:title>Title</dc:title></metadata>";
    ASSERT_TRUE(read("<package>" + metadata + "</package>"));
    EXPECT_EQ(book.title, "");
    ASSERT_TRUE(read("<package xmlns=\"http://example.org/other\">" + metadata + "</package>"));
    EXPECT_EQ(book.title, "");
    ASSERT_TRUE(read("<package xmlns=\"http://www.idpf.org/2007/opf\">" + metadata + "</package>"));
    EXPECT_EQ(book.title, "Title");
}

// The whole tag name is lowered before its prefix is looked up: DC:TITLE becomes dc:title and
// finds the declared dc. Prefix declarations keep their case, so one written as DC is not found by
// the lowered tag.
TEST_F(OEBMetaInfoReaderTest, MatchesPrefixesAfterLowerCasing)
{
    // The prefixed form as real books write it.
    ASSERT_TRUE(read("<package xmlns=\"http://www.idpf.org/2007/opf\"><opf:metadata "
                     "xmlns:opf=\"http://www.idpf.org/2007/opf\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
                     "<DC:TITLE>Upper tag</DC:TITLE></opf:metadata></package>"));
    EXPECT_EQ(book.title, "Upper tag");
    // A prefix declared in capitals no longer matches once the tag is lowered.
    ASSERT_TRUE(read("<package xmlns=\"http://www.idpf.org/2007/opf\"><metadata "
                     "xmlns:DC=\"http://purl.org/dc/elements/1.1/\"><DC:publisher>P</DC:publisher>"
                     "</metadata></package>"));
    EXPECT_EQ(book.publisher, "");
}

TEST_F(OEBMetaInfoReaderTest, ReadsTheRealBooks)
{
    // This array hides the fixture's counter of the same name. The author texts contain '<', which
    // XML can hold only in escaped form, so the escapes must be decoded and joined with the text
    // around them.
    const struct {
        const char* file;
        const char* title;
        const char* author;
        const char* language;
    } books[] = {
        {"live-manual-en.epub", "Live Systems Manual", "Live Systems Project <debian-live@lists.debian.org>", "en"},
        {"live-manual-de.epub", "Live Systems Handbuch", "Live Systems Projekt <debian-live@lists.debian.org>", "de"},
    };
    for (const auto& expected : books) {
        const std::string path = Corpus::book(expected.file);
        if (path.empty()) {
            GTEST_SKIP() << expected.file << " is not available";
        }
        // A new Book for each file keeps the first book's values from standing in for ones missing
        // in the second. The preset publisher shows that a field without a value in the package is
        // left alone.
        Book real;
        real.publisher = "kept";
        ASSERT_TRUE(OEBMetaInfoReader(&real).readMetainfo(FileService(fixture.package(path))));
        EXPECT_EQ(real.title, expected.title);
        EXPECT_EQ(real.author, expected.author);
        EXPECT_EQ(real.language, expected.language);
        EXPECT_EQ(real.publisher, "kept");
        EXPECT_EQ(real.coverId, "");
    }
}

} // namespace
