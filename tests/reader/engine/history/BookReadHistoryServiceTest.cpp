/*
 * Saves, loads and deletes reading positions through BookReadHistoryService on a test database,
 * and checks that a row belongs to a user and a book together. The first save of a pair inserts it
 * and later saves change only its number. Other tests cover ids with quotes, two threads saving at
 * once, and a table from before the user was part of the key.
 */
#include "reader/engine/history/BookReadHistoryService.h"
#include "tests/support/qt/TestDatabase.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

class BookReadHistoryServiceTest : public ::testing::Test {
protected:
    // Declared before the service, so the database exists when the service is built and outlives
    // it.
    TestDatabase database;
    BookReadHistoryService history;
};

TEST_F(BookReadHistoryServiceTest, FirstSaveInsertsAndLaterSavesChangeTheNumberOnly) {
    EXPECT_FALSE(history.loadHistory("42", "7").has_value());

    // The record starts with the user and then the book, while loadHistory takes the book first.
    // Both are strings, so swapping them would still compile.
    ASSERT_TRUE(history.saveOrUpdateHistory({"7", "42", 300000000012LL, 1765000000000LL}));
    ASSERT_TRUE(history.saveOrUpdateHistory({"7", "42", 500000300007LL, 1765000099999LL}));

    const auto loaded = history.loadHistory("42", "7");
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->userId, "7");
    EXPECT_EQ(loaded->bookId, "42");
    EXPECT_EQ(loaded->number, 500000300007LL);
    // Still the first save's time; the 1765000099999 passed with the second save is dropped.
    EXPECT_EQ(loaded->times, 1765000000000LL);
}

TEST_F(BookReadHistoryServiceTest, NegativeNumberLoadsAsStored) {
    ASSERT_TRUE(history.saveOrUpdateHistory({"7", "42", -100000100001LL, 1}));
    EXPECT_EQ(history.loadHistory("42", "7")->number, -100000100001LL);
}

TEST_F(BookReadHistoryServiceTest, TwoUsersOfOneBookKeepTheirOwnRows) {
    ASSERT_TRUE(history.saveOrUpdateHistory({"7", "42", 100, 1}));
    ASSERT_TRUE(history.saveOrUpdateHistory({"-1", "42", 200, 2}));
    ASSERT_TRUE(history.saveOrUpdateHistory({"7", "43", 300, 3}));
    EXPECT_EQ(history.loadHistory("42", "7")->number, 100);
    EXPECT_EQ(history.loadHistory("42", "-1")->number, 200);
    EXPECT_EQ(history.loadHistory("43", "7")->number, 300);

    // Deletes by book and user together: user 7's row for the same book must stay.
    EXPECT_TRUE(history.deleteHistory("42", "-1"));
    EXPECT_FALSE(history.loadHistory("42", "-1").has_value());
    EXPECT_TRUE(history.loadHistory("42", "7").has_value());
}

TEST_F(BookReadHistoryServiceTest, QuotesInIdsMatchExactly) {
    ASSERT_TRUE(history.saveOrUpdateHistory({"o'neil \"x\";", "b'42\"", 100, 1}));
    EXPECT_EQ(history.loadHistory("b'42\"", "o'neil \"x\";")->number, 100);
    // An id cut off at or before its inner quote must not match, so the quotes count as part of
    // the value.
    EXPECT_FALSE(history.loadHistory("b'42", "o'neil \"x\";").has_value());
    EXPECT_FALSE(history.loadHistory("b'42\"", "o'neil").has_value());
}

TEST_F(BookReadHistoryServiceTest, TwoThreadsSavingAtOnceLoseNothing) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([t] {
            // Each thread has its own service and user id, so the two share the database but never
            // a row.
            BookReadHistoryService own;
            const QString user = QString::number(t);
            for (int i = 1; i <= 30; ++i) {
                EXPECT_TRUE(own.saveOrUpdateHistory({user, "42", i, 1}));
                // Makes a new row each round, while the line above keeps updating one. Book 42
                // therefore ends at 30, and book 115 holds 15, from round 15.
                EXPECT_TRUE(own.saveOrUpdateHistory({user, QString::number(100 + i), i, 1}));
            }
        });
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < 2; ++t) {
        EXPECT_EQ(history.loadHistory("42", QString::number(t))->number, 30);
        EXPECT_EQ(history.loadHistory("115", QString::number(t))->number, 15);
    }
}

TEST(BookReadHistoryMigrationTest, BookOnlyKeyIsWidenedWithoutLosingRows) {
    TestDatabase database;
    ASSERT_TRUE(database.runRaw({"CREATE TABLE IF NOT EXISTS bookReadHistory (bookId TEXT PRIMARY KEY,"
                                 "userId TEXT NOT NULL,number INTEGER NOT NULL,times INTEGER NOT NULL)",
                                 "insert into bookReadHistory values('42', '7', 300000000012, 1765000000000)",
                                 "insert into bookReadHistory values('43', '-1', 5, 6)"}));

    // Built only after the old table has its rows, so the service meets a table whose key is the
    // book alone.
    BookReadHistoryService history;
    const auto kept = history.loadHistory("42", "7");
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->number, 300000000012LL);
    EXPECT_EQ(kept->times, 1765000000000LL);
    EXPECT_EQ(history.loadHistory("43", "-1")->number, 5);

    // A second user of the same book now gets a row of its own.
    ASSERT_TRUE(history.saveOrUpdateHistory({"8", "42", 77, 9}));
    // Under the old key this save would have collided with user 7's row for book 42; now both
    // numbers can be read back.
    EXPECT_EQ(history.loadHistory("42", "8")->number, 77);
    EXPECT_EQ(history.loadHistory("42", "7")->number, 300000000012LL);
}

}  // namespace
