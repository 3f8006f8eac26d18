/*
 * Checks that the service picks a handler by the book's type, passes calls on to it and answers
 * with empty results when there is none. The fixture registers scripted fakes for EPUB only, so
 * the script's counters tell whether a call reached a handler.
 */
#include "core/parse/entry/BookStructService.h"

#include "core/foundation/model/Book.h"
#include "tests/core/parse/entry/FakeBookHandler.h"

#include <gtest/gtest.h>

namespace {

class BookStructServiceTest : public ::testing::Test {
protected:
    BookStructServiceTest() : handlers(script, {Book::EpubType})
    {
        book.bookId = "struct-test-book";
        book.path = "/books/b.epub";
        book.bookType = Book::EpubType;
    }
    ~BookStructServiceTest() override { BookModel::clearBookModel(&book); }

    Book book;
    // Must be declared before handlers: the registered factories refer to the script, and reverse
    // destruction removes them before it goes away.
    FakeHandlerScript script;
    ScopedFakeHandlers handlers;
};

} // namespace

TEST_F(BookStructServiceTest, ForwardsToTheHandlerOfTheBookType)
{
    std::string information;
    BookStructService service(&book, "", nullptr, Windows, &information, false);
    EXPECT_TRUE(service.init());
    EXPECT_TRUE(service.readMetainfo());
    EXPECT_EQ(service.coverImage(), "OEBPS/Images/cover.jpg");
    service.clear();
    EXPECT_EQ(script.clears, 1);
    EXPECT_EQ(script.made, 1);
}

TEST_F(BookStructServiceTest, WithoutAHandlerEverythingAnswersEmpty)
{
    book.bookType = Book::PdfType;  // no handler reads PDF
    BookStructService service(&book, "", nullptr, Windows, nullptr, false);
    EXPECT_FALSE(service.init());
    EXPECT_FALSE(service.readMetainfo());
    EXPECT_EQ(service.coverImage(), "");
    service.clear();
    EXPECT_EQ(script.made, 0);
}

TEST_F(BookStructServiceTest, MetainfoNeedsAPath)
{
    // The script would answer true, so the refusal has to come from the service itself.
    book.path.clear();
    BookStructService service(&book, "", nullptr, Windows, nullptr, false);
    EXPECT_FALSE(service.readMetainfo());
}

TEST_F(BookStructServiceTest, CancelSetsTheModelFlagWithoutTheHandler)
{
    // The fake's cancelReadModel does nothing, so the flag seen below can only have been set by
    // the service.
    BookStructService service(&book, "", nullptr, Windows, nullptr, false);
    EXPECT_EQ(service.cancelReadModel(), 0);
    EXPECT_TRUE(BookModel::getBookModel(&book)->getOver());
}

TEST_F(BookStructServiceTest, RemovingAFactoryBringsBackTheCoreHandler)
{
    BookStructService::registerHandlerFactory(Book::EpubType, nullptr);
    BookStructService service(&book, "", nullptr, Windows, nullptr, false);
    // The core's EPUB handler: its init succeeds even for a missing file, and
    // the cover search finds no package there.
    EXPECT_TRUE(service.init());
    EXPECT_EQ(service.coverImage(), "");
    service.clear();
    // No fake was built, so the answers above came from the core's handler.
    EXPECT_EQ(script.made, 0);
}
