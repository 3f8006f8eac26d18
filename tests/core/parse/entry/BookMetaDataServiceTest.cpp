/*
 * Checks that reading an EPUB's metadata for import fills the caller's Book, finds the cover and
 * leaves other state alone. Apart from the real manuals, each test writes a small file through the
 * fixture, starts from a Book with a path and type, lets the service work on it and compares the
 * fields afterwards. getBookInfo answers 0 when the fields were filled and -1 when the Book kept
 * its values. Handlers and book models sit in process-wide registries, hence the tests on id
 * collisions and parallel imports.
 */
#include "core/parse/entry/BookMetaDataService.h"
#include "tests/support/Corpus.h"

#include "core/foundation/model/Book.h"
#include "core/foundation/model/BookModel.h"
#include "core/parse/entry/BookStructService.h"
#include "core/parse/epub/EpubService.h"
#include "tests/core/parse/meta/EpubFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string CoverBytes = std::string("\xFF\xD8\xFF\xE0 not really a picture", 24);

class BookMetaDataServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The registry is static, so this entry outlives the fixture object and TearDown has to
        // take it out again. The lambda captures nothing and builds the handler from the context
        // alone.
        BookStructService::registerHandlerFactory(Book::EpubType, [](const BookStructService::HandlerContext& c) {
            return std::make_unique<EpubService>(c.book, c.client, c.platformType, c.information, c.debug);
        });
    }
    void TearDown() override { BookStructService::registerHandlerFactory(Book::EpubType, nullptr); }

    // A book with the given title and a cover image, as the import sees it.
    std::string writeBook(const std::string& name, const std::string& title)
    {
        // The cover is found in two hops: the meta's content "img" names the manifest item with
        // that id, and the item's href is relative to the package's folder. Images/c.jpg therefore
        // becomes OEBPS/Images/c.jpg, the name under which the bytes are added.
        return fixture.book(name,
                            EpubFixture::opf("<dc:title>" + title + "</dc:title><dc:creator>Author</dc:creator>"
                                             "<dc:language>zh-CN</dc:language><meta name=\"cover\" content=\"img\"/>",
                                             "<item id=\"img\" href=\"Images/c.jpg\" media-type=\"image/jpeg\"/>"),
                            {{"OEBPS/Images/c.jpg", CoverBytes}});
    }

    static Book importBook(const std::string& path)
    {
        Book book;
        book.path = path;
        book.bookType = Book::EpubType;
        return book;
    }

    EpubFixture fixture;
};

TEST_F(BookMetaDataServiceTest, ReadsMetadataCoverAndEntries)
{
    const std::string path = writeBook("b.epub", "The Title");
    Book book = importBook(path);
    // The package has no publisher element, so this value shows that a missing field leaves the
    // Book's own value standing.
    book.publisher = "From the shelf";
    BookMetaDataService service(&book);
    ASSERT_TRUE(service.open());
    ASSERT_EQ(service.getBookInfo(), 0);
    EXPECT_EQ(book.title, "The Title");
    EXPECT_EQ(book.author, "Author");
    // The package says zh-CN; only the part before the hyphen is expected.
    EXPECT_EQ(book.language, "zh");
    EXPECT_EQ(book.coverId, "img");
    EXPECT_EQ(book.publisher, "From the shelf");
    // The caller's record keeps its own identity.
    EXPECT_EQ(book.bookId, "");

    const std::string cover = service.getBookCoverPath();
    EXPECT_EQ(cover, fixture.entry(path, "OEBPS/Images/c.jpg"));
    std::size_t size = 0;
    const std::unique_ptr<char[]> data = service.getData(&size, path, "OEBPS/Images/c.jpg");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(data.get(), size), CoverBytes);
    EXPECT_EQ(service.getData(&size, path, ""), nullptr);
    service.close();
}

TEST_F(BookMetaDataServiceTest, ABookWithoutPathGivesMinusOne)
{
    Book book = importBook("");
    book.title = "Kept";
    BookMetaDataService service(&book);
    // open is skipped on purpose: getBookInfo has to report the failure itself, and close has to
    // cope with a service that was never opened.
    EXPECT_EQ(service.getBookInfo(), -1);
    EXPECT_EQ(book.title, "Kept");
    EXPECT_EQ(service.getBookCoverPath(), "");
    service.close();
}

TEST_F(BookMetaDataServiceTest, AnUnreadablePackageKeepsTheShelfValues)
{
    // The container names OEBPS/missing.opf while the archive holds OEBPS/content.opf. open still
    // succeeds because the zip is readable; the failure shows only in getBookInfo.
    const std::string path =
        ZipFixture::epub("OEBPS/missing.opf").deflated("OEBPS/content.opf", "<package/>").writeTo(fixture.dir.file("m.epub"));
    Book book = importBook(path);
    book.title = "Shelf title";
    book.publisher = "Shelf publisher";
    BookMetaDataService service(&book);
    ASSERT_TRUE(service.open());
    EXPECT_EQ(service.getBookInfo(), -1);
    EXPECT_EQ(book.title, "Shelf title");
    EXPECT_EQ(book.publisher, "Shelf publisher");
    EXPECT_EQ(service.getBookCoverPath(), "");
    service.close();

    Book notAZip = importBook(fixture.dir.write("plain.epub", "not a zip archive"));
    notAZip.title = "Shelf title";
    BookMetaDataService second(&notAZip);
    EXPECT_EQ(second.getBookInfo(), -1);
    EXPECT_EQ(notAZip.title, "Shelf title");
}

TEST_F(BookMetaDataServiceTest, NeverTouchesTheModelOfAnOpenBook)
{
    const std::string path = writeBook("b.epub", "T");
    // Reading windows hold models under their books' ids, also an empty one.
    for (const char* id : {"", "7"}) {
        Book open = importBook(path);
        open.bookId = id;
        BookModel::getBookModel(&open)->getHtmlFileNames()->push_back("Text/c1.xhtml");

        // Shares id and path with the open book, so a service that parsed under the caller's id
        // would add to the model made above, or drop it on close.
        Book imported = importBook(path);
        imported.bookId = id;
        {
            BookMetaDataService service(&imported);
            ASSERT_TRUE(service.open());
            ASSERT_EQ(service.getBookInfo(), 0);
            service.close();
        }
        {
            // Dropped without close.
            BookMetaDataService service(&imported);
            ASSERT_EQ(service.getBookInfo(), 0);
        }
        const std::shared_ptr<BookModel> model = BookModel::findBookModel(&open);
        ASSERT_NE(model, nullptr) << id;
        EXPECT_EQ(*model->getHtmlFileNames(), std::vector<std::string>{"Text/c1.xhtml"});
        // A model stays registered until it is cleared, so without this it would reach later
        // tests.
        BookModel::clearBookModel(&open);
    }
}

TEST_F(BookMetaDataServiceTest, ImportsRunOnSeveralThreadsAtOnce)
{
    const std::string paths[] = {writeBook("a.epub", "Book A"), writeBook("b.epub", "Book B")};
    const char* titles[] = {"Book A", "Book B"};
    int failures[2] = {0, 0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        // t is copied because the loop goes on changing it; everything else is captured by
        // reference and stays alive until the joins below.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 25; ++round) {
                Book book = importBook(paths[t]);
                BookMetaDataService service(&book);
                const bool ok = service.open() && service.getBookInfo() == 0 && book.title == titles[t] &&
                                service.getBookCoverPath() == fixture.entry(paths[t], "OEBPS/Images/c.jpg");
                service.close();
                // Each thread writes only its own slot, so no lock is needed, and the counts are
                // read after the joins.
                failures[t] += ok ? 0 : 1;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures[0], 0);
    EXPECT_EQ(failures[1], 0);
}

TEST_F(BookMetaDataServiceTest, ReadsTheRealBooks)
{
    const struct {
        const char* file;
        const char* title;
        const char* language;
    } books[] = {
        {"live-manual-en.epub", "Live Systems Manual", "en"},
        {"live-manual-de.epub", "Live Systems Handbuch", "de"},
    };
    for (const auto& expected : books) {
        // The first absent manual ends the whole test as skipped, so manuals after it are not
        // checked either.
        const std::string path = Corpus::book(expected.file);
        if (path.empty()) {
            GTEST_SKIP() << expected.file << " is not available";
        }
        Book book = importBook(path);
        BookMetaDataService service(&book);
        ASSERT_TRUE(service.open());
        ASSERT_EQ(service.getBookInfo(), 0) << expected.file;
        EXPECT_EQ(book.title, expected.title);
        EXPECT_EQ(book.language, expected.language);
        EXPECT_NE(book.author.find("debian-live@lists.debian.org"), std::string::npos);
        EXPECT_EQ(service.getBookCoverPath(), "");
        service.close();
    }
}

} // namespace
