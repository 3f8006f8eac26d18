/*
 * Checks that a package document's identifiers come back as one string, trimmed and joined by
 * single spaces. Each test builds or locates an EPUB through the fixture, opens its package file
 * as a FileService and compares what readId returns. The synthetic books mix tag case, empty
 * elements and an older namespace; the last test uses a real book and is skipped when that is
 * absent.
 */
#include "tests/support/Corpus.h"
#include "core/parse/meta/OEBSimpleIdReader.h"

#include "core/foundation/io/FileService.h"
#include "tests/core/parse/meta/EpubFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(OEBSimpleIdReaderTest, JoinsTheIdentifiersWithSpaces)
{
    EpubFixture fixture;
    // Only "A" and "B" may survive: the empty element adds no extra space, the unprefixed
    // identifier is not matched, and "C" sits in a further metadata element.
    const std::string book = fixture.book(
        "b.epub", EpubFixture::opf("<dc:identifier id=\"a\">\n  A  \n</dc:identifier><dc:title>T</dc:title>"
                                   "<dc:identifier/><DC:Identifier opf:scheme=\"ISBN\">B</DC:Identifier>"
                                   "<identifier>not Dublin Core</identifier>",
                                   "", "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
                                       "<dc:identifier>C</dc:identifier></metadata>"));
    OEBSimpleIdReader reader;
    EXPECT_EQ(reader.readId(FileService(fixture.package(book))), "A B");
    // A second read starts afresh.
    EXPECT_EQ(reader.readId(FileService(fixture.package(book))), "A B");
    // An entry the archive lacks gives an empty string, not the "A B" of the reads before.
    EXPECT_EQ(reader.readId(FileService(fixture.entry(book, "OEBPS/none.opf"))), "");
}

TEST(OEBSimpleIdReaderTest, ReadsTheLegacyLayout)
{
    EpubFixture fixture;
    const std::string book = fixture.book(
        "b.epub", "<package><metadata><dc-metadata xmlns:dc=\"http://purl.org/metadata/dublin_core\">"
                  "<dc:Identifier>Old-1</dc:Identifier></dc-metadata></metadata></package>");
    EXPECT_EQ(OEBSimpleIdReader().readId(FileService(fixture.package(book))), "Old-1");
}

TEST(OEBSimpleIdReaderTest, ReadsTheRealBooksIdentifiers)
{
    const std::string path = Corpus::book("live-manual-en.epub");
    if (path.empty()) {
        GTEST_SKIP() << "live-manual-en.epub is not available";
    }
    EpubFixture fixture;
    // The commented-out third identifier does not count.
    EXPECT_EQ(OEBSimpleIdReader().readId(FileService(fixture.package(path))),
              "debian-live.alioth.debian.org/manual/epub/live-manual.en.epub "
              "urn:uuid:5946f730f5507ab7b8fd85c9c536b89bd30afc6d5f336d8cafd50d54a84d9be6");
}

} // namespace
