/*
 * Tests the shelf of a reader who is not signed in: adding files, refusing bad or repeated ones,
 * handing out ids and deleting. Adding is asynchronous, so each test goes through a helper that
 * waits for the finish signal. The shelf lives in static containers of FileUIService, which
 * outlast a test and are emptied after each one. Results are checked in three places: that list,
 * the book table and the library files on disk.
 */
#include "account/user/UserService.h"
#include "app/foundation/record/User.h"
#include "library/import/BookGuestBookService.h"
#include "tests/library/import/ImportFixture.h"

class GuestShelfTest : public ImportFixture {
protected:
    // Adds the files and waits for the answer; returns its message.
    QString add(BookGuestBookService* shelf, const QStringList& paths) {
        bool answered = false;
        QString message;
        // Connected before the call, so an answer sent at once is not missed.
        const auto connection = QObject::connect(shelf, &BookGuestBookService::addBooksFinish,
                                                 [&](QList<FileEntity*>, QString text) {
                                                     answered = true;
                                                     message = text;
                                                 });
        shelf->addBooks(paths);
        EXPECT_TRUE(waitFor([&] { return answered; }));
        // The handler writes to locals of this function by reference, so it must be gone before
        // the function returns, even when the wait has timed out.
        QObject::disconnect(connection);
        return message;
    }
    static QList<int> ids() {
        QList<int> list;
        for (const FileEntity* entity : *FileUIService::GuestBookList) list << entity->bookId;
        return list;
    }
    void TearDown() override {
        // The books are deleted through the list alone. The map is merely cleared, so that no
        // pointer to a deleted book reaches the next test.
        qDeleteAll(*FileUIService::GuestBookList);
        FileUIService::GuestBookList->clear();
        FileUIService::GuestBookMap->clear();
        ImportFixture::TearDown();
    }
};

TEST_F(GuestShelfTest, AddsBeforeThePlaceholderAndReusesFreedIds) {
    BookGuestBookService shelf;
    shelf.loadGuestBook();
    EXPECT_EQ(ids(), QList<int>({-10}));

    const QString first = source("first.epub", epub("First"));
    const QString second = source("second.txt", "plain text\n");
    // Only the two books get ids, -11 and -12. The image is passed over without a word, and the
    // unreadable epub is named in the message.
    const QString message = add(&shelf, {first, second, source("face.png", jpeg(4, 4)), source("broken.epub", "x")});
    EXPECT_EQ(ids(), QList<int>({-11, -12, -10}));
    EXPECT_EQ(message, QStringLiteral("以下电子书无法识别   :   broken.epub、"));
    EXPECT_EQ(FileUIService::GuestBookList->at(0)->bookName, "First");
    // The list has three entries but the table two rows: the placeholder -10 is not stored.
    EXPECT_EQ(rows(User::NoneLoginUserId).size(), 2);
    qDeleteAll(rows(User::NoneLoginUserId));

    // The same content again is refused.
    EXPECT_FALSE(add(&shelf, {source("copy.epub", epub("First"))}).isEmpty());
    EXPECT_EQ(ids(), QList<int>({-11, -12, -10}));

    FileEntity* txt = FileUIService::GuestBookMap->value(-12);
    // The path is taken while the book still exists, as the entity is not to be used after the
    // delete.
    const QString file = FileUIService::libraryFilePath(txt);
    ASSERT_TRUE(QFile::exists(file));
    shelf.deleteBook(txt);
    EXPECT_FALSE(QFile::exists(file));
    // The content was known before, but the delete has released both it and the id, so the file is
    // accepted again as -12.
    add(&shelf, {second});
    EXPECT_EQ(ids(), QList<int>({-11, -12, -10}));

    shelf.loadGuestBook();  // a second load changes nothing
    EXPECT_EQ(ids(), QList<int>({-11, -12, -10}));
}

// The guest's book and a signed-in user's book on one library file: the
// guest's delete leaves the file to the user.
TEST_F(GuestShelfTest, DeleteKeepsAFileAUsersBookStillNames) {
    BookGuestBookService shelf;
    shelf.loadGuestBook();
    add(&shelf, {source("shared.txt", "read by both\n")});
    FileEntity* guestBook = FileUIService::GuestBookMap->value(-11);
    ASSERT_NE(guestBook, nullptr);
    const QString file = FileUIService::libraryFilePath(guestBook);
    ASSERT_TRUE(QFile::exists(file));
    // This book is never put on a shelf. It exists for the service only as a table row with the
    // same path, and that must be enough to keep the file.
    FileEntity usersBook;
    usersBook.userId = QStringLiteral("42");
    usersBook.bookId = 5;
    usersBook.bookPath = guestBook->bookPath;
    ASSERT_TRUE(BookDatabase().saveBookByUserId(&usersBook, usersBook.userId));

    shelf.deleteBook(guestBook);
    EXPECT_EQ(ids(), QList<int>({-10}));
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_TRUE(rows(User::NoneLoginUserId).isEmpty());
}
