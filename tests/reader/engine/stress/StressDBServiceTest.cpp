/*
 * Exercises the table of marks through its service: saving, updating, loading by user and book,
 * listing unsent rows, deleting, and widening the key of an old table. The loaders fill a list
 * with heap objects that the caller must free, so the fixture's helpers hand them to unique_ptrs.
 * init has to run before the table is used. User, book and start number together identify a row,
 * and several tests vary just one of the three.
 */
#include "reader/engine/api/Stress.h"
#include "reader/engine/stress/StressDBService.h"
#include "reader/engine/stress/StressQueryParameter.h"
#include "tests/support/qt/TestDatabase.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

using Stresses = std::vector<std::unique_ptr<Stress>>;

// The end lies 12 past the start, so a start of 100000000000 ends at 100000000012, the number the
// copy test checks. The other fields keep their defaults: no server id (-1), unsent and live.
Stress makeStress(const std::string& userId, const std::string& bookId, qint64 start, qint64 times) {
    Stress stress;
    stress.userId = userId;
    stress.bookId = bookId;
    stress.stressType = 3;
    stress.content = "marked text";
    stress.setTextStart(start);
    stress.setTextEnd(start + 12);
    stress.times = times;
    return stress;
}

class StressDBServiceTest : public ::testing::Test {
protected:
    void SetUp() override { table.init(); }

    // Rows marked deleted are left out by the service; a test that needs to see a waiting deletion
    // goes through notUploaded.
    Stresses load(const std::string& userId, const std::string& bookId) {
        StressQueryParameter parameter(&userId, &bookId);
        QList<Stress*> list;
        table.loadStresses(&parameter, &list);
        return own(list);
    }

    // Book comes before user here, the other way round from load. Both are strings, so swapped
    // arguments would compile and just find nothing.
    Stresses notUploaded(const QString& bookId, const QString& userId) {
        QList<Stress*> list;
        table.loadStressesNoneUpload(bookId, userId, &list);
        return own(list);
    }

    // Takes over the pointers while the list goes on holding the same addresses, so the list must
    // not be freed afterwards.
    static Stresses own(const QList<Stress*>& list) {
        Stresses owned;
        for (Stress* stress : list) owned.emplace_back(stress);
        return owned;
    }

    TestDatabase database;
    StressDBService table;
};

TEST_F(StressDBServiceTest, EveryFieldSurvivesARoundTrip) {
    // Block 20000, paragraph 99999, element 99999: a position beyond 32 bits.
    const qint64 start = 20000LL * 100000000000LL + 99999LL * 100000LL + 99999LL;
    Stress stress = makeStress("7", "42", start, 1765000000123LL);
    stress.stressId = 9000000000123LL;
    stress.stressType = 51;
    stress.dataType = 1;
    stress.content = "引号 \"x\" 'y'; DROP TABLE StressStress; --";
    stress.commentcontent = "备注; note";
    stress.color = "#ff0000";
    stress.background = "2";
    stress.setTextEnd(start + 7);
    stress.upload = 1;
    ASSERT_TRUE(table.saveOrUpdateStress(&stress));

    Stresses loaded = load("7", "42");
    ASSERT_EQ(loaded.size(), 1u);
    const Stress& back = *loaded[0];
    EXPECT_EQ(back.stressId, 9000000000123LL);
    EXPECT_EQ(back.stressType, 51);
    EXPECT_EQ(back.dataType, 1);
    EXPECT_EQ(back.userId, "7");
    EXPECT_EQ(back.bookId, "42");
    EXPECT_EQ(back.content, stress.content);
    EXPECT_EQ(back.commentcontent, stress.commentcontent);
    EXPECT_EQ(back.color, "#ff0000");
    EXPECT_EQ(back.background, "2");
    EXPECT_EQ(back.getNumber(), start);
    EXPECT_EQ(back.textStart->getBlockIndex(), 20000);
    EXPECT_EQ(back.textStart->getParagraphIndex(), 99999);
    EXPECT_EQ(back.textStart->getElementIndex(), 99999);
    EXPECT_EQ(back.textEnd->getCurrentNumber(), start + 7);
    EXPECT_EQ(back.upload, 1);
    EXPECT_EQ(back.deleted, 0);
    EXPECT_EQ(back.times, 1765000000123LL);
}

TEST_F(StressDBServiceTest, SaveOrUpdateTwiceRewritesTheOneRow) {
    Stress stress = makeStress("7", "42", 100000000000LL, 10);
    ASSERT_TRUE(table.saveOrUpdateStress(&stress));
    // User, book and start stay as they were, so the second save finds the row by them and
    // rewrites it. The id going from -1 to 77 must not make a second row.
    stress.stressId = 77;
    stress.times = 20;
    stress.commentcontent = "changed";
    stress.stressType = 5;
    stress.setTextEnd(100000000099LL);
    stress.upload = 1;
    ASSERT_TRUE(table.saveOrUpdateStress(&stress));

    Stresses loaded = load("7", "42");
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0]->stressId, 77);
    EXPECT_EQ(loaded[0]->times, 20);
    EXPECT_EQ(loaded[0]->commentcontent, "changed");
    EXPECT_EQ(loaded[0]->stressType, 5);
    EXPECT_EQ(loaded[0]->textEnd->getCurrentNumber(), 100000000099LL);
    EXPECT_EQ(loaded[0]->upload, 1);
}

// Both marks share user, book and start, so the second save overwrites the deleted row. The
// bookmark has stressId -1, so the row keeps 77, while type and deleted come from the bookmark;
// once it brings an id of its own, 78, that one wins.
TEST_F(StressDBServiceTest, AMarkMadeWhereADeletedOneWaitsTakesItsIdUnlessItHasOne) {
    Stress deleted = makeStress("7", "42", 100000000000LL, 10);
    deleted.stressId = 77;
    deleted.deleted = 1;
    ASSERT_TRUE(table.saveOrUpdateStress(&deleted));
    // A bookmark made at the deleted note's start, not yet named by the note server.
    Stress bookmark = makeStress("7", "42", 100000000000LL, 20);
    bookmark.stressType = 1;
    ASSERT_TRUE(table.saveOrUpdateStress(&bookmark));
    Stresses unsent = notUploaded("42", "7");
    ASSERT_EQ(unsent.size(), 1u);
    EXPECT_EQ(unsent[0]->stressType, 1);
    EXPECT_EQ(unsent[0]->deleted, 0);
    EXPECT_EQ(unsent[0]->stressId, 77) << "the push changes the deleted mark into the bookmark";

    bookmark.stressId = 78;
    ASSERT_TRUE(table.saveOrUpdateStress(&bookmark));
    EXPECT_EQ(notUploaded("42", "7")[0]->stressId, 78);
}

TEST_F(StressDBServiceTest, LoadsOrderByTimeAndSkipDeletedRows) {
    Stress older = makeStress("7", "42", 100, 1000);
    Stress newest = makeStress("7", "42", 300, 3000);
    Stress middle = makeStress("7", "42", 200, 2000);
    Stress gone = makeStress("7", "42", 400, 4000);
    gone.deleted = 1;
    // This row has the highest start but the oldest time. Coming last in the load shows that time,
    // not position or order of insertion, sorts the rows.
    Stress confirmed = makeStress("7", "42", 500, 500);
    confirmed.upload = 1;
    for (Stress* stress : {&older, &newest, &middle, &gone, &confirmed}) ASSERT_TRUE(table.saveStress(stress));

    Stresses live = load("7", "42");
    ASSERT_EQ(live.size(), 4u);
    EXPECT_EQ(live[0]->getNumber(), 300);
    EXPECT_EQ(live[1]->getNumber(), 200);
    EXPECT_EQ(live[2]->getNumber(), 100);
    EXPECT_EQ(live[3]->getNumber(), 500);

    // Unsent rows include the deletion the server has not heard of yet.
    std::set<qint64> unsent;
    for (const auto& stress : notUploaded("42", "7")) unsent.insert(stress->getNumber());
    EXPECT_EQ(unsent, (std::set<qint64>{100, 200, 300, 400}));
}

TEST_F(StressDBServiceTest, LoadNoteKeepsMarkingKindsOnly) {
    // A start of its own gives each kind its own row. loadNote returns 2, 3, 5 and 10, and leaves
    // out 1, 6, 51, 52 and -1.
    const int kinds[] = {1, 2, 3, 5, 6, 10, 51, 52, -1};
    qint64 start = 0;
    for (int kind : kinds) {
        ++start;
        Stress stress = makeStress("7", "42", start, start);
        stress.stressType = kind;
        ASSERT_TRUE(table.saveStress(&stress));
    }
    const std::string user = "7", book = "42";
    StressQueryParameter parameter(&user, &book);
    QList<Stress*> list;
    table.loadNote(&parameter, &list);
    // A multiset, so that a row returned twice would fail the comparison.
    std::multiset<int> found;
    for (const auto& stress : own(list)) found.insert(stress->stressType);
    EXPECT_EQ(found, (std::multiset<int>{2, 3, 5, 10}));
}

TEST_F(StressDBServiceTest, SamePositionInTwoBooksAndForTwoUsersKeepsEveryMark) {
    const qint64 start = 100000000000LL;  // block 1, paragraph 0, element 0
    Stress first = makeStress("7", "42", start, 1);
    Stress otherBook = makeStress("7", "43", start, 2);
    Stress otherUser = makeStress("8", "42", start, 3);
    for (Stress* stress : {&first, &otherBook, &otherUser}) {
        // From the second round on, a mark with this start is already stored, and would be
        // reported here if the lookup ignored book or user.
        EXPECT_FALSE(table.isExistStressByNumber(stress));
        EXPECT_TRUE(table.saveOrUpdateStress(stress));
    }
    EXPECT_EQ(load("7", "42").size(), 1u);
    EXPECT_EQ(load("7", "43").size(), 1u);
    EXPECT_EQ(load("8", "42").size(), 1u);

    // Deleting one touches no other.
    EXPECT_TRUE(table.deleteStress(&otherBook));
    EXPECT_TRUE(load("7", "43").empty());
    EXPECT_EQ(load("7", "42").size(), 1u);
    EXPECT_EQ(load("8", "42").size(), 1u);
}

TEST_F(StressDBServiceTest, QuotesAndSemicolonsInIdsMatchExactly) {
    const std::string user = "o'neil \"x\"; --";
    const std::string book = "b'1\";";
    Stress stress = makeStress(user, book, 5, 5);
    ASSERT_TRUE(table.saveOrUpdateStress(&stress));
    stress.commentcontent = "it's \"quoted\"; fine";
    ASSERT_TRUE(table.updateStressComment(&stress));

    Stresses loaded = load(user, book);
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0]->userId, user);
    EXPECT_EQ(loaded[0]->bookId, book);
    EXPECT_EQ(loaded[0]->commentcontent, "it's \"quoted\"; fine");
    // These lookups cut one id short each, so a match by prefix would show up as a found row.
    EXPECT_TRUE(load("o'neil", book).empty());
    EXPECT_TRUE(load(user, "b'1").empty());
}

TEST_F(StressDBServiceTest, NewRecordOfNoKindCanBeStored) {
    Stress blank;
    blank.userId = "7";
    blank.bookId = "42";
    // Before any setter is called a record reads type -1 and start 0. The table must take it as it
    // is, and load returns it because, unlike loadNote, it does not filter by kind.
    EXPECT_EQ(blank.stressType, -1);
    EXPECT_EQ(blank.stressId, -1);
    EXPECT_EQ(blank.dataType, 1);
    EXPECT_EQ(blank.getNumber(), 0);
    ASSERT_TRUE(table.saveStress(&blank));
    Stresses loaded = load("7", "42");
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0]->stressType, -1);
}

TEST_F(StressDBServiceTest, DeleteAllEmptiesEveryUserAndBook) {
    Stress a = makeStress("7", "42", 1, 1);
    Stress b = makeStress("8", "43", 1, 1);
    ASSERT_TRUE(table.saveStress(&a));
    ASSERT_TRUE(table.saveStress(&b));
    EXPECT_TRUE(table.deleteStressALL());
    EXPECT_TRUE(load("7", "42").empty());
    EXPECT_TRUE(load("8", "43").empty());
}

TEST_F(StressDBServiceTest, CopiesOwnTheirPositions) {
    Stress original = makeStress("7", "42", 100000000000LL, 1);
    // Positions are reached through pointers, so a memberwise copy would share them, and moving
    // the original's start to 5 would move the copy's as well. Assignment is checked the same way:
    // it takes start 5 and must not follow the original's end to 9.
    Stress copy(original);
    original.setTextStart(5);
    EXPECT_EQ(copy.getNumber(), 100000000000LL);
    Stress assigned;
    assigned = original;
    original.setTextEnd(9);
    EXPECT_EQ(assigned.getNumber(), 5);
    EXPECT_EQ(assigned.textEnd->getCurrentNumber(), 100000000012LL);
}

TEST(StressTableMigrationTest, SingleColumnKeyIsWidenedWithoutLosingRows) {
    TestDatabase database;
    // The old table, keyed by startNumber alone, must be there before init runs. Created
    // afterwards, IF NOT EXISTS would leave the new table in place and nothing would be widened.
    ASSERT_TRUE(database.runRaw(
        {"CREATE TABLE IF NOT EXISTS StressStress (stressId INTEGER,userId TEXT NOT NULL,bookId INTEGER NOT NULL,"
         "content TEXT NOT NULL,commentcontent TEXT,stressType INTEGER,dataType INTEGER,color TEXT,"
         "background TEXT,startNumber INTEGER NOT NULL PRIMARY KEY,endNumber INTEGER NOT NULL,"
         "times INTEGER NOT NULL,upload INTEGER NOT NULL,deleted INTEGER NOT NULL)",
         "insert into StressStress values(11, '7', 42, 'a', 'note a', 3, 1, '#1', '0', "
         "100000000000, 100000000005, 1000, 1, 0)",
         "insert into StressStress values(-1, '7', 42, 'b', NULL, 2, 1, '', '1', "
         "200000000000, 200000000003, 2000, 0, 1)"}));

    StressDBService table;
    table.init();
    table.init();  // a second opening finds the table already widened

    const std::string user = "7", book = "42";
    StressQueryParameter parameter(&user, &book);
    QList<Stress*> live;
    table.loadStresses(&parameter, &live);
    ASSERT_EQ(live.size(), 1);
    EXPECT_EQ(live[0]->stressId, 11);
    EXPECT_EQ(live[0]->commentcontent, "note a");
    EXPECT_EQ(live[0]->textEnd->getCurrentNumber(), 100000000005LL);
    // The own helper belongs to the fixture and this test stands outside it, so the loaded records
    // are freed by hand.
    qDeleteAll(live);
    QList<Stress*> unsent;
    table.loadStressesNoneUpload("42", "7", &unsent);
    // Only the second row has upload 0. It also carries a NULL note and id -1, so the widening and
    // the loader both have to cope with those.
    ASSERT_EQ(unsent.size(), 1);
    EXPECT_EQ(unsent[0]->deleted, 1);
    qDeleteAll(unsent);

    // The old key no longer blocks the same place in another book.
    Stress otherBook = makeStress("7", "43", 100000000000LL, 3000);
    EXPECT_TRUE(table.saveStress(&otherBook));
}

}  // namespace
