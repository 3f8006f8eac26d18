/*
 * Checks that entries of a book archive can be read whole, as a prefix, or into a caller's buffer,
 * and that absent input yields null or zero. The fixture writes a small archive to a temporary
 * folder, and each parameterised test reads it back through a service built from the book or from
 * its path. Parsed archive tables sit in a registry keyed by path and shared beyond one test, so
 * the tests drop their entry when done.
 */
#include "core/parse/host/BookZipFileService.h"

#include "core/foundation/model/Book.h"
#include "core/foundation/zip/ZipEntryCache.h"
#include "core/parse/host/BookParserFinishedData.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFSManager.h"
#include "tests/support/ZipFixture.h"

#include <gtest/gtest.h>

namespace {

// The explicit length keeps exactly the 8 leading bytes; with the 40 filler bytes the entry is 48
// bytes long, which the padding check below relies on.
const std::string Png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, 'p');
const std::string Chapter = "<html><body><p>" + std::string(3000, 'x') + "</p></body></html>";

// A small book archive in a temporary folder, read with either delimiter.
class BookZipFileServiceTest : public ::testing::TestWithParam<char> {
protected:
    BookZipFileServiceTest() : manager(GetParam())
    {
        book.bookId = "zip-test-book";
        book.path = ZipFixture::epub()
                        .stored("OEBPS/Images/a.png", Png)
                        .deflated("OEBPS/Text/c1.xhtml", Chapter)
                        .stored("OEBPS/empty.txt", "")
                        .writeTo(folder.file("book.epub"));
    }
    // The registry outlives the fixture, so the entry is dropped here, while book.path still
    // exists: members are destroyed only after this body has run.
    ~BookZipFileServiceTest() override { ZipEntryCache::deleteZipEntryCache(book.path); }

    TestFSManager manager;
    TempDir folder;
    Book book;
};

} // namespace

TEST_P(BookZipFileServiceTest, ReadsAWholeEntry)
{
    BookZipFileService service(&book);
    for (const auto& [entry, data] : {std::pair<std::string, std::string>{"OEBPS/Images/a.png", Png},
                                      {"OEBPS/Text/c1.xhtml", Chapter}}) {
        std::size_t size = 0;
        std::unique_ptr<char[]> bytes = service.getData(&size, book.path, entry);
        ASSERT_NE(bytes, nullptr) << entry;
        EXPECT_EQ(std::string(bytes.get(), size), data) << entry;
    }
    // Starts at a nonzero value so that the later check for 0 proves the call wrote the size. An
    // empty entry gives a non-null buffer, which tells it apart from a missing one.
    std::size_t size = 7;
    ASSERT_NE(service.getData(&size, book.path, "OEBPS/empty.txt"), nullptr);
    EXPECT_EQ(size, 0u);
}

TEST_P(BookZipFileServiceTest, ReadsTheFirstBytesOfAnEntry)
{
    BookZipFileService service(book.path);
    // Passing the count by value selects the prefix overload; passing a pointer selects the one
    // that reports the full size.
    std::unique_ptr<char[]> head = service.getData(std::size_t{30}, book.path, "OEBPS/Images/a.png");
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(std::string(head.get(), 30), Png.substr(0, 30));

    // A short entry leaves the rest of the buffer zero.
    std::unique_ptr<char[]> padded = service.getData(std::size_t{60}, book.path, "OEBPS/Images/a.png");
    // 60 bytes requested minus the 48 stored leaves 12 zero bytes at the end.
    ASSERT_NE(padded, nullptr);
    EXPECT_EQ(std::string(padded.get(), 60), Png + std::string(12, '\0'));

    // This overload fills the caller's memory and returns the number of bytes written. The entry
    // is deflated, so the 16 bytes compared are decompressed text, not raw archive data.
    char buffer[16];
    EXPECT_EQ(service.getData(buffer, sizeof buffer, book.path, "OEBPS/Text/c1.xhtml"), sizeof buffer);
    EXPECT_EQ(std::string(buffer, sizeof buffer), Chapter.substr(0, sizeof buffer));
}

TEST_P(BookZipFileServiceTest, EmptyOrMissingEntriesGiveNothing)
{
    BookZipFileService service(&book);
    // The 5 must survive the failed calls below: a lookup that finds nothing leaves the caller's
    // size untouched.
    std::size_t size = 5;
    EXPECT_EQ(service.getData(&size, book.path, ""), nullptr);
    EXPECT_EQ(service.getData(std::size_t{30}, book.path, ""), nullptr);
    char buffer[4];
    EXPECT_EQ(service.getData(buffer, sizeof buffer, book.path, ""), 0u);
    EXPECT_EQ(service.getData(&size, book.path, "OEBPS/missing.png"), nullptr);
    EXPECT_EQ(service.getData(std::size_t{30}, book.path, "OEBPS/missing.png"), nullptr);
    EXPECT_EQ(service.getData(buffer, sizeof buffer, book.path, "OEBPS/missing.png"), 0u);
    EXPECT_EQ(size, 5u);
}

TEST_P(BookZipFileServiceTest, EntryHeadersComeFromTheArchiveTable)
{
    BookZipFileService service(&book);
    const ZipHeader* header = service.getZipEntryHeader("OEBPS/Text/c1.xhtml");
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->uncompressedSize, Chapter.size());
    EXPECT_EQ(service.getZipEntryHeader("OEBPS/missing.png"), nullptr);
    // Still valid after the registry dropped the table.
    ZipEntryCache::deleteZipEntryCache(book.path);
    EXPECT_EQ(header->uncompressedSize, Chapter.size());
}

TEST_P(BookZipFileServiceTest, TheQueryServiceReadsFromTheBooksArchive)
{
    BookParserFinishedData queries(&book);
    std::size_t size = 0;
    std::unique_ptr<char[]> bytes = queries.getData(&size, book.path, "OEBPS/Images/a.png");
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(bytes.get(), size), Png);
}

TEST(BookZipFileService, AnArchiveThatIsNotThereGivesNothing)
{
    TestFSManager manager(':');
    BookZipFileService service(std::string("/nonexistent/book.epub"));
    std::size_t size = 0;
    EXPECT_EQ(service.getData(&size, "/nonexistent/book.epub", "a.png"), nullptr);
    EXPECT_EQ(service.getData(std::size_t{30}, "/nonexistent/book.epub", "a.png"), nullptr);
    // No fixture destructor runs for a plain TEST, so the path is cleared by hand.
    ZipEntryCache::deleteZipEntryCache("/nonexistent/book.epub");
}

// Runs each of the five parameterised tests twice, once per delimiter, giving ten runs.
INSTANTIATE_TEST_SUITE_P(Delimiters, BookZipFileServiceTest, ::testing::Values(':', '?'));
