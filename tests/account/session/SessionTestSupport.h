/*
 * Extends the account fixture for tests in which signing in or out also touches the library. SetUp
 * adds the book, category and book task tables and then loads the last signed-in user, and
 * TearDown empties the two library caches before the base class cleans up. The static helpers
 * plant rows or a cached book, so that a test can start from a state left by an earlier user.
 */
#pragma once

#include "app/foundation/record/Category.h"
#include "app/foundation/record/FileEntity.h"
#include "library/cache/CategoryUIService.h"
#include "library/cache/FileUIService.h"
#include "library/db/BookDatabase.h"
#include "library/db/BookTaskDatabase.h"
#include "library/db/CategoryDatabase.h"
#include "library/request/CategoryService.h"
#include "library/request/FileEntityService.h"
#include "tests/account/AccountTestSupport.h"

// Account tests with the library's real tables and caches.
class SessionTest : public AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        BookDatabase().createTable();
        CategoryDatabase().createTable();
        BookTaskDatabase().createTable();
        UserService().loadLastLoginedUser();
    }
    void TearDown() override {
        // The caches are reached through static calls and don't belong to the fixture, so without
        // this a book cached by one test would still be there in the next.
        FileUIService::clear();
        CategoryUIService::clear();
        AccountTest::TearDown();
    }

    // A book row of the user (not cached).
    static void storeBook(const QString& userId, int bookId, int categoryId, qint64 times) {
        FileEntity book;
        book.userId = userId;
        book.bookId = bookId;
        book.categoryId = categoryId;
        book.bookName = QStringLiteral("book %1").arg(bookId);
        book.bookPath = QStringLiteral("/reader/bp/%1.epub").arg(bookId);
        book.times = times;
        FileEntityService::saveBook(&book);
    }
    static void storeCategory(const QString& userId, int categoryId, const QString& name) {
        Category category;
        category.userId = userId;
        category.categoryId = categoryId;
        category.parentId = Category::topCategoryId;
        category.categoryName = name;
        CategoryService::saveCategory(&category);
    }
    // A book in the shelf cache (as a previous user's).
    static FileEntity* cacheBook(int bookId, int categoryId = 1) {
        // Created with new so that it outlives this call. Nothing is written to the book table,
        // and the user id stays at its default.
        auto* book = new FileEntity();
        book->bookId = bookId;
        book->categoryId = categoryId;
        FileUIService::addToCache(book, false);
        return book;
    }
    // A row of the user table.
    static void storeUser(const QString& id, const std::string& token, const char* phone, qint64 times) {
        User row;
        row.userId = id;
        row.userToken = q(token);
        row.userName = QString::fromLatin1(phone);
        // Derived from the id, so the row for user 88 is called "nick 88".
        row.nickName = QStringLiteral("nick ") + row.userId;
        row.times = times;
        UserService().saveUser(&row);
    }
};
