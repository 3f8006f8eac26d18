/*
 * Checks the translation cache table through its service: a text is saved with its translation,
 * found again by its exact content, and given a new translation. The fixture opens the table with
 * init before a test body runs, and declares the database ahead of the service so that it is made
 * first and destroyed last. Content is the only search key used, so the tests vary quotes, case,
 * spaces and repeats.
 */
#include "reader/engine/stress/StressCacheDBService.h"
#include "tests/support/qt/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

class StressCacheDBServiceTest : public ::testing::Test {
protected:
    void SetUp() override { table.init(); }

    QList<StressCache> lookUp(const QString& content) {
        QList<StressCache> found;
        table.loadStressCacheBycontent(content, &found);
        return found;
    }

    bool save(const std::string& content, const std::string& translation) {
        StressCache cache;
        cache.content = content;
        cache.commentcontent = translation;
        return table.saveStressCache(cache);
    }

    TestDatabase database;
    StressCacheDBService table;
};

TEST_F(StressCacheDBServiceTest, TextsWithQuotesAndSemicolonsAreFoundExactly) {
    const std::string content = "He said \"don't\"; then left. 他说：“别”；";
    ASSERT_TRUE(save(content, "他说\"不要\"；然后离开了。"));
    const QList<StressCache> found = lookUp(QString::fromStdString(content));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].content, content);
    EXPECT_EQ(found[0].commentcontent, "他说\"不要\"；然后离开了。");
    EXPECT_EQ(found[0].upload, 0);
    EXPECT_GT(found[0].cacheId, 0);
}

TEST_F(StressCacheDBServiceTest, MatchingIsExactInCaseAndSpace) {
    ASSERT_TRUE(save("Hello world", "你好，世界"));
    EXPECT_TRUE(lookUp("hello world").isEmpty());
    EXPECT_TRUE(lookUp("Hello world ").isEmpty());
    EXPECT_TRUE(lookUp("Hello").isEmpty());
    // Under LIKE this text would match the stored row, because % also stands for no characters;
    // the empty result pins plain equality.
    EXPECT_TRUE(lookUp("Hello world%").isEmpty());
    EXPECT_EQ(lookUp("Hello world").size(), 1);
}

TEST_F(StressCacheDBServiceTest, SameTextTwiceKeepsBothAndTheFirstComesFirst) {
    ASSERT_TRUE(save("word", "first"));
    ASSERT_TRUE(save("word", "second"));
    QList<StressCache> found = lookUp("word");
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0].commentcontent, "first");
    EXPECT_EQ(found[1].commentcontent, "second");
    EXPECT_LT(found[0].cacheId, found[1].cacheId);

    StressCache change;
    change.content = "word";
    change.commentcontent = "third";
    // The update finds its rows by content alone, as change is given no cacheId, so both rows of
    // "word" take the new translation.
    ASSERT_TRUE(table.updateStressCacheComment(change));
    found = lookUp("word");
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0].commentcontent, "third");
    EXPECT_EQ(found[1].commentcontent, "third");
}

}  // namespace
