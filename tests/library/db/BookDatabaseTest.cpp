/*
 * Runs the book, category and task tables against a real SQLite database. The tests build entities
 * in memory, write them through the database classes and load them again, so each expectation is
 * about stored rows and not about the objects that were saved. A user id and a book or category id
 * together name one row, which is why many tests repeat an id under a second user. Saving replaces
 * a whole row, while updating leaves some columns as they were. Loaded rows are heap objects that
 * the caller has to delete.
 */
#include "app/foundation/config/AppConfigService.h"
#include "library/db/BookBatch.h"
#include "library/db/BookDatabase.h"
#include "library/db/BookTask.h"
#include "library/db/BookTaskDatabase.h"
#include "library/db/CategoryDatabase.h"
#include "tests/library/LibraryFixture.h"

#include <QVariant>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

using BookTable = LibraryFixture;

// The name holds both kinds of quote, a semicolon and a comment marker, so a statement that pasted
// values into its text would break on it. The time 1700000000123 does not fit in 32 bits and would
// come back changed if it were narrowed on the way.
TEST_F(BookTable, RowRoundTripKeepsEveryStoredFieldAndPutsMd5FileNameInPublisher) {
    auto entity = book(QStringLiteral("7"), 12, QStringLiteral("Name \"q\" ' ; --"), 1700000000123);
    entity->categoryId = 4;
    entity->bookPath = QStringLiteral("reader/bp//0123456789abcdef0123456789abcdef.epub");
    entity->coverPath = QStringLiteral("reader/btp//0123456789abcdef0123456789abcdef.jpeg");
    entity->author = QStringLiteral("作者");
    // Differs from md5FileName on purpose: both could claim the publisher column, and only
    // different values show which one was written.
    entity->publisher = QStringLiteral("metadata publisher");
    entity->source = QStringLiteral("MAC");
    entity->bookType = 5;
    entity->md5FileName = QStringLiteral("0123456789abcdef0123456789abcdef.epub");
    entity->isUpLoad = 1;
    entity->isDownLoad = 1;
    ASSERT_TRUE(BookDatabase().saveBookByUserId(entity.get(), QStringLiteral("7")));

    Owned<FileEntity> loaded{rows(QStringLiteral("7"))};
    ASSERT_EQ(loaded.items.size(), 1);
    const FileEntity* row = loaded.items[0];
    EXPECT_EQ(row->userId, QStringLiteral("7"));
    EXPECT_EQ(row->bookId, 12);
    EXPECT_EQ(row->categoryId, 4);
    EXPECT_EQ(row->bookName, entity->bookName);
    EXPECT_EQ(row->bookPath, entity->bookPath);
    EXPECT_EQ(row->coverPath, entity->coverPath);
    EXPECT_EQ(row->author, entity->author);
    EXPECT_EQ(row->source, QStringLiteral("MAC"));
    EXPECT_EQ(row->bookType, 5);
    EXPECT_EQ(row->md5FileName, entity->md5FileName);  // from the column publisher, extension and all
    EXPECT_TRUE(row->publisher.isEmpty());              // the metadata publisher is not stored
    EXPECT_EQ(row->isUpLoad, 1);
    EXPECT_EQ(row->isDownLoad, 1);
    EXPECT_EQ(row->times, 1700000000123);
}

// The rows of user 7 are saved with times 10, 30 and 20 for ids 1, 2 and 4. Sorted by falling time
// that is 2, 4, 1, which matches neither the order of saving nor the order of ids.
TEST_F(BookTable, LoadsAUsersRowsNewestFirstAndNeverAnotherUsers) {
    // Only the first element spells out its type; the braced ones after it take the tuple type
    // deduced from it.
    for (const auto& [user, id, times] : {std::tuple{"7", 1, 10}, {"7", 2, 30}, {"-1", -11, 50}, {"8", 3, 20},
                                          {"7", 4, 20}}) {
        auto entity = book(QString::fromUtf8(user), id, QStringLiteral("b"), times);
        ASSERT_TRUE(BookDatabase().saveBookByUserId(entity.get(), entity->userId));
    }
    Owned<FileEntity> mine{rows(QStringLiteral("7"))};
    QList<int> ids;
    for (const FileEntity* row : mine.items) ids << row->bookId;
    EXPECT_EQ(ids, (QList<int>{2, 4, 1}));
    Owned<FileEntity> guest{rows(QStringLiteral("-1"))};
    ASSERT_EQ(guest.items.size(), 1);
    EXPECT_EQ(guest.items[0]->bookId, -11);

    QList<QObject*> none{new QObject};
    BookDatabase().loadByUserId(QStringLiteral("nobody"), &none);
    EXPECT_EQ(none.size(), 1);  // the caller's list keeps what it held
    qDeleteAll(none);

    // Here the list itself is handed over as well. The unique_ptr frees the list but not the
    // objects its pointers name, so they are deleted separately below. Five rows are the three of
    // user 7 and one each of -1 and 8.
    std::unique_ptr<QList<QObject*>> all(BookDatabase().loadAll());
    EXPECT_EQ(all->size(), 5);
    qDeleteAll(*all);
}

TEST_F(BookTable, LoadByTypeGivesOneTypeOfOneUser) {
    // The id also serves as the time, so the matches 1 and 4 come back as 4, 1. Book 2 fails on
    // its type and book 3 on its user.
    for (const auto& [user, id, type] : {std::tuple{"7", 1, 2}, {"7", 2, 5}, {"8", 3, 2}, {"7", 4, 2}}) {
        auto entity = book(QString::fromUtf8(user), id, QStringLiteral("f"), id);
        entity->bookType = type;
        ASSERT_TRUE(BookDatabase().saveBookByUserId(entity.get(), entity->userId));
    }
    QList<QObject*> fonts;
    BookDatabase().loadByType(QStringLiteral("7"), 2, &fonts);
    ASSERT_EQ(fonts.size(), 2);
    EXPECT_EQ(static_cast<FileEntity*>(fonts[0])->bookId, 4);
    EXPECT_EQ(static_cast<FileEntity*>(fonts[1])->bookId, 1);
    qDeleteAll(fonts);
}

TEST_F(BookTable, UpdateWritesTheRowButNeverTypeOrSource) {
    auto entity = book(QStringLiteral("7"), 12, QStringLiteral("old"), 1);
    entity->bookType = 5;
    entity->source = QStringLiteral("MAC");
    ASSERT_TRUE(BookDatabase().saveBookByUserId(entity.get(), QStringLiteral("7")));
    // Shares id 12 with the updated book. An update that matched on the id alone would rename this
    // row too, which the last check would catch.
    auto other = book(QStringLiteral("8"), 12, QStringLiteral("other user's"), 1);
    ASSERT_TRUE(BookDatabase().saveBookByUserId(other.get(), QStringLiteral("8")));

    entity->bookName = QStringLiteral("new");
    entity->categoryId = 9;
    entity->bookPath = QStringLiteral("p");
    entity->coverPath = QStringLiteral("c");
    entity->author = QStringLiteral("a");
    entity->md5FileName = QStringLiteral("m");
    entity->isUpLoad = 1;
    entity->isDownLoad = 0;
    entity->times = 99;
    // Type and source are changed in the entity as well, so an update that wrote them would store
    // 6 and WINDOWS in place of 5 and MAC.
    entity->bookType = 6;
    entity->source = QStringLiteral("WINDOWS");
    BookDatabase().updateBookByUserId(entity.get(), QStringLiteral("7"));

    Owned<FileEntity> loaded{rows(QStringLiteral("7"))};
    ASSERT_EQ(loaded.items.size(), 1);
    const FileEntity* row = loaded.items[0];
    EXPECT_EQ(row->bookName, QStringLiteral("new"));
    EXPECT_EQ(row->categoryId, 9);
    EXPECT_EQ(row->bookPath, QStringLiteral("p"));
    EXPECT_EQ(row->coverPath, QStringLiteral("c"));
    EXPECT_EQ(row->author, QStringLiteral("a"));
    EXPECT_EQ(row->md5FileName, QStringLiteral("m"));
    EXPECT_EQ(row->isUpLoad, 1);
    EXPECT_EQ(row->isDownLoad, 0);
    EXPECT_EQ(row->times, 99);
    EXPECT_EQ(row->bookType, 5);
    EXPECT_EQ(row->source, QStringLiteral("MAC"));
    Owned<FileEntity> others{rows(QStringLiteral("8"))};
    EXPECT_EQ(others.items[0]->bookName, QStringLiteral("other user's"));
}

// The pair is user id and book id. A second save replaces the type too, from the entity's own
// value to 6, where an update would have left it alone.
TEST_F(BookTable, ASaveOfAKnownPairOverwritesItAndDeleteRemovesOnlyThatPair) {
    auto first = book(QStringLiteral("7"), 12, QStringLiteral("first"), 1);
    auto second = book(QStringLiteral("7"), 12, QStringLiteral("second"), 2);
    second->bookType = 6;
    ASSERT_TRUE(BookDatabase().saveBookByUserId(first.get(), QStringLiteral("7")));
    ASSERT_TRUE(BookDatabase().saveBookByUserId(second.get(), QStringLiteral("7")));
    auto guest = book(QStringLiteral("-1"), 12, QStringLiteral("guest"), 1);
    ASSERT_TRUE(BookDatabase().saveBookByUserId(guest.get(), QStringLiteral("-1")));
    {
        Owned<FileEntity> loaded{rows(QStringLiteral("7"))};
        ASSERT_EQ(loaded.items.size(), 1);
        EXPECT_EQ(loaded.items[0]->bookName, QStringLiteral("second"));
        EXPECT_EQ(loaded.items[0]->bookType, 6);
    }
    // The row now holds the values of the second entity, yet the first one deletes it: name and
    // time play no part in finding the row. The guest's book 12 has to survive, so the user does.
    EXPECT_TRUE(BookDatabase().deleteBookByBookId(first.get(), QStringLiteral("7")));
    EXPECT_TRUE(Owned<FileEntity>{rows(QStringLiteral("7"))}.items.isEmpty());
    EXPECT_EQ(Owned<FileEntity>{rows(QStringLiteral("-1"))}.items.size(), 1);
}

TEST_F(BookTable, ABatchIsWrittenWhollyOrNotAtAll) {
    auto kept = book(QStringLiteral("7"), 1, QStringLiteral("kept"), 1);
    auto gone = book(QStringLiteral("7"), 2, QStringLiteral("gone"), 1);
    ASSERT_TRUE(BookDatabase().saveBookByUserId(kept.get(), QStringLiteral("7")));
    ASSERT_TRUE(BookDatabase().saveBookByUserId(gone.get(), QStringLiteral("7")));

    auto added = book(QStringLiteral("7"), 3, QStringLiteral("added"), 3);
    // Changes the object only. The stored row is still named "kept" until a batch with this entity
    // goes through.
    kept->bookName = QStringLiteral("renamed");
    // A batch lists plain pointers and owns nothing, so the entities must stay alive until
    // applyBatch has returned.
    BookBatch batch;
    batch.saved << added.get();
    batch.updated << kept.get();
    batch.removed << gone.get();
    auto failing = book(QStringLiteral("7"), 4, QStringLiteral("boom"), 4);
    // The copy points at the same three entities. The two batches differ only in the extra book
    // that the trigger refuses.
    BookBatch broken = batch;
    broken.saved << failing.get();

    // A statement that fails halfway (here a trigger) rolls every change back.
    ASSERT_TRUE(database.runRaw({QStringLiteral("create trigger refuse before insert on book when "
                                                "new.bookName = 'boom' begin select raise(abort, 'refused'); end")}));
    EXPECT_FALSE(BookDatabase().applyBatch(broken));
    {
        Owned<FileEntity> loaded{rows(QStringLiteral("7"))};
        QStringList names;
        for (const FileEntity* row : loaded.items) names << row->bookName;
        names.sort();
        // All three kinds of change are undone: "added" is absent, "kept" has its old name and
        // "gone" is still there.
        EXPECT_EQ(names, (QStringList{"gone", "kept"}));
    }

    // The trigger is still in place but no row here is named "boom", so the same changes succeed
    // once the failing book is left out.
    EXPECT_TRUE(BookDatabase().applyBatch(batch));
    Owned<FileEntity> loaded{rows(QStringLiteral("7"))};
    QStringList names;
    for (const FileEntity* row : loaded.items) names << row->bookName;
    // Needs no sorting: the added book has time 3 and the renamed one time 1, so the load returns
    // them in this order.
    EXPECT_EQ(names, (QStringList{"added", "renamed"}));
}

// A batch binds each row's values by position on SQLite's own handle: every
// column lands where a single save or update puts it, a null path stays null.
TEST_F(BookTable, ABatchStoresEveryFieldWhereASingleSaveOrUpdateDoes) {
    // Derives the fields from the seed so that swapped columns show up. Seed 3 gives category 4,
    // type 5, a null path, upload 1 and download 0. Seed 11 gives a file name of 31 zeros, "b" and
    // ".epub", because the number is written in base 16 and padded to 32 places.
    auto fill = [](FileEntity* entity, int seed) {
        entity->categoryId = seed + 1;
        entity->bookPath = seed % 2 ? QString() : QStringLiteral("reader/bp/%1.epub").arg(seed);
        entity->coverPath = QStringLiteral("cover %1").arg(seed);
        entity->author = QStringLiteral("作者 %1").arg(seed);
        entity->source = QStringLiteral("source %1").arg(seed);
        entity->bookType = seed + 2;
        entity->md5FileName = QStringLiteral("%1.epub").arg(seed, 32, 16, QLatin1Char('0'));
        entity->isUpLoad = seed % 2;
        entity->isDownLoad = 1 - seed % 2;
        entity->baseHash = QStringLiteral("hash %1").arg(seed);
    };
    // Collects what must match between the two users. The user id is left out because it differs
    // by design, and the book id is compared on its own. Nullness of the path is a separate entry
    // because QString treats a null and an empty string as equal.
    auto stored = [](const FileEntity* row) {
        return QVariantList{row->categoryId, row->bookName,  row->bookPath, row->bookPath.isNull(),
                            row->coverPath,  row->author,    row->source,   row->bookType,
                            row->md5FileName, row->isUpLoad, row->isDownLoad, row->times,
                            row->baseHash};
    };
    // The vectors keep the entities alive for the batches. Growing a vector moves the unique_ptrs
    // but not the entities, so pointers already put into a batch stay valid.
    std::vector<std::unique_ptr<FileEntity>> single, batched;
    BookBatch batch;
    // Both users get the same ids, names and times, one by single saves and the other by a batch.
    // Times 100 to 103 make the load order seed 3, 2, 1, 0.
    for (int seed = 0; seed < 4; ++seed) {
        single.push_back(book(QStringLiteral("7"), seed, QStringLiteral("name %1").arg(seed), 100 + seed));
        batched.push_back(book(QStringLiteral("8"), seed, QStringLiteral("name %1").arg(seed), 100 + seed));
        fill(single.back().get(), seed);
        fill(batched.back().get(), seed);
        ASSERT_TRUE(BookDatabase().saveBookByUserId(single.back().get(), QStringLiteral("7")));
        batch.saved << batched.back().get();
    }
    ASSERT_TRUE(BookDatabase().applyBatch(batch));
    // Then the first two changed, as an update writes them.
    BookBatch updates;
    // Adding 10 keeps a seed odd or even, so book 0 gets another real path and book 1 another null
    // one. Name and time are not touched by fill, so the order of the rows holds. Type and source
    // do change in the entities, and the batch must treat them exactly as the single update does.
    for (int seed = 0; seed < 2; ++seed) {
        fill(single[seed].get(), seed + 10);
        fill(batched[seed].get(), seed + 10);
        BookDatabase().updateBookByUserId(single[seed].get(), QStringLiteral("7"));
        updates.updated << batched[seed].get();
    }
    ASSERT_TRUE(BookDatabase().applyBatch(updates));

    Owned<FileEntity> one{rows(QStringLiteral("7"))};
    Owned<FileEntity> many{rows(QStringLiteral("8"))};
    ASSERT_EQ(one.items.size(), 4);
    ASSERT_EQ(many.items.size(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(many.items[i]->bookId, one.items[i]->bookId);
        EXPECT_EQ(stored(many.items[i]), stored(one.items[i]));
    }
    // Newest first: seed 3 has no path, seed 1 was updated with seed 11's values.
    EXPECT_TRUE(many.items[0]->bookPath.isEmpty());
    EXPECT_EQ(many.items[2]->coverPath, QStringLiteral("cover 11"));
}

// Older versions saved without checking: a pair may be stored several times.
// Opening keeps the newest row of each pair (the last written among equal
// times) and changes no other row.
TEST_F(BookTable, DuplicatePairsOfAnOlderDatabaseAreMigratedOnOpen) {
    TestDatabase old;
    // These tables have no key, which is what lets a pair repeat. Ten book rows shrink to six:
    // book 1 of user 7 keeps time 30, book 2 has two rows with time 5 and keeps the later insert,
    // and book 3 keeps time 1 because a null time loses to a real one. Book 1 of user 8 is a
    // different pair and stays.
    ASSERT_TRUE(old.runRaw({
        QStringLiteral("create table book (bookId INTEGER, userId TEXT, categoryId INTEGER, bookName TEXT, "
                       "bookPath TEXT, bookDownloadPath TEXT, bookType INTEGER, source TEXT,coverPath TEXT, "
                       "author TEXT, publisher TEXT, isUpLoad INTEGER, isDownLoad INTEGER, times INTEGER)"),
        QStringLiteral("insert into book(bookId, userId, bookName, times) values "
                       "(1, '7', 'old', 10), (1, '7', 'newest', 30), (1, '7', 'middle', 20), "
                       "(2, '7', 'tie first', 5), (2, '7', 'tie last', 5), "
                       "(3, '7', 'null times', null), (3, '7', 'timed', 1), "
                       "(1, '8', 'other user', 1), (4, '7', 'single', 0), (-11, '-1', 'guest', 0)"),
        QStringLiteral("create table Category (userId TEXT, parentId INTEGER, categoryId INTEGER, "
                       "categoryName TEXT, times INTEGER)"),
        QStringLiteral("insert into Category values ('7', -1, 5, 'old', 1), ('7', -1, 5, 'new', 2), "
                       "('8', -1, 5, 'other', 1)"),
    }));
    BookDatabase().init();
    CategoryDatabase().init();
    BookDatabase().init();  // a second open changes nothing

    std::unique_ptr<QList<QObject*>> all(BookDatabase().loadAll());
    QStringList names;
    for (QObject* row : *all) names << static_cast<FileEntity*>(row)->bookName;
    qDeleteAll(*all);
    names.sort();
    EXPECT_EQ(names, (QStringList{"guest", "newest", "other user", "single", "tie last", "timed"}));

    // Categories follow the same rule. Id 5 of user 7 keeps the row with time 2, and the same id
    // of user 8 is not counted as a duplicate.
    QList<QObject*> categories;
    CategoryDatabase().loadByUserId(QStringLiteral("7"), &categories);
    ASSERT_EQ(categories.size(), 1);
    EXPECT_EQ(static_cast<Category*>(categories[0])->categoryName, QStringLiteral("new"));
    qDeleteAll(categories);
    // Loading appends to the list, and qDeleteAll leaves the deleted pointers in it. Without this
    // clear, the next size check and the next qDeleteAll would still see them.
    categories.clear();
    CategoryDatabase().loadByUserId(QStringLiteral("8"), &categories);
    EXPECT_EQ(categories.size(), 1);
    qDeleteAll(categories);
}

// Eight threads save, update and load at the same time through the table's
// one connection name: no statement fails and no row is lost.
TEST_F(BookTable, EightThreadsAtOnceLoseNoRow) {
    constexpr int kThreads = 8;
    constexpr int kRows = 12;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop goes on changing it. The counter
        // is shared by reference, which is sound because the threads are joined before it goes out
        // of scope.
        threads.emplace_back([t, &failures] {
            const QString user = QString::number(t);
            for (int i = 0; i < kRows; ++i) {
                auto entity = book(user, i, QStringLiteral("b%1").arg(i), i);
                if (!BookDatabase().saveBookByUserId(entity.get(), user)) ++failures;
                // The update's outcome is not looked at here. A lost one would leave a name such
                // as "b3" where the check after the join expects "u3".
                entity->bookName = QStringLiteral("u%1").arg(i);
                BookDatabase().updateBookByUserId(entity.get(), user);
                QList<QObject*> loaded;
                BookDatabase().loadByUserId(user, &loaded);
                // Each thread has its own user, so after the save in round i exactly i + 1 rows
                // must be visible, whatever the other threads have written by then.
                if (loaded.size() != i + 1) ++failures;
                qDeleteAll(loaded);
            }
        });
    }
    // A std::thread destroyed while still joinable ends the program, and the reads below must see
    // finished work.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
    for (int t = 0; t < kThreads; ++t) {
        Owned<FileEntity> loaded{rows(QString::number(t))};
        ASSERT_EQ(loaded.items.size(), kRows);
        for (const FileEntity* row : loaded.items) EXPECT_EQ(row->bookName, QStringLiteral("u%1").arg(row->bookId));
    }
}

// The application settings relocate stored absolute paths through this table.
TEST_F(BookTable, TheSettingsRelocateStoredAbsolutePathsThroughTheTable) {
    BookDatabase table;
    AppConfigService settings(&table);  // selects the database of the configuration folder
    // Comes after the settings object, since constructing that switches the database and the table
    // has to be set up in the one the settings will use.
    table.init();
    const QString folder = AppConfigService::getOtherOSUserFileBasePath();
    auto absolute = book(QStringLiteral("7"), 1, QStringLiteral("old"), 1);
    // The double slash is part of the case. The folder prefix is dropped, one leading slash
    // remains, and "bp//" becomes "bp/". The guest's path below has a single slash and ends in the
    // same form.
    absolute->bookPath = folder + QStringLiteral("reader/bp//0123456789abcdef0123456789abcdef.epub");
    absolute->coverPath = folder + QStringLiteral("reader/btp//0123456789abcdef0123456789abcdef.png");
    auto guest = book(QStringLiteral("-1"), -11, QStringLiteral("guest"), 1);
    guest->bookPath = folder + QStringLiteral("reader/bp/ffffffffffffffffffffffffffffffff.txt");
    ASSERT_TRUE(table.saveBookByUserId(absolute.get(), QStringLiteral("7")));
    ASSERT_TRUE(table.saveBookByUserId(guest.get(), QStringLiteral("-1")));

    // Works on the stored rows of both users. The entities above keep their absolute paths, so the
    // checks load the rows again.
    settings.updateBookPathRelative();

    Owned<FileEntity> mine{rows(QStringLiteral("7"))};
    EXPECT_EQ(mine.items.at(0)->bookPath, QStringLiteral("/reader/bp/0123456789abcdef0123456789abcdef.epub"));
    EXPECT_EQ(mine.items.at(0)->coverPath, QStringLiteral("/reader/btp/0123456789abcdef0123456789abcdef.png"));
    Owned<FileEntity> guests{rows(QStringLiteral("-1"))};
    EXPECT_EQ(guests.items.at(0)->bookPath, QStringLiteral("/reader/bp/ffffffffffffffffffffffffffffffff.txt"));
}

using CategoryTable = LibraryFixture;

TEST_F(CategoryTable, RowsRoundTripAndUpdatesKeepTheParent) {
    auto entry = category(QStringLiteral("7"), 5, -1, QStringLiteral("默认分类"), 111);
    entry->userToken = QStringLiteral("secret");
    ASSERT_TRUE(CategoryDatabase().saveCategory(entry.get()));
    entry->categoryName = QStringLiteral("renamed");
    entry->times = 222;
    // Set in the entity only to show that this form of update does not write it: the row keeps
    // parent -1.
    entry->parentId = 3;
    EXPECT_TRUE(CategoryDatabase().updateCategory(entry.get()));

    QList<QObject*> loaded;
    CategoryDatabase().loadByUserId(QStringLiteral("7"), &loaded);
    ASSERT_EQ(loaded.size(), 1);
    auto* row = static_cast<Category*>(loaded[0]);
    EXPECT_EQ(row->userId, QStringLiteral("7"));
    EXPECT_EQ(row->categoryId, 5);
    EXPECT_EQ(row->parentId, -1);
    EXPECT_EQ(row->categoryName, QStringLiteral("renamed"));
    EXPECT_EQ(row->times, 222);
    // The token was set before the save, but a loaded row comes back without it.
    EXPECT_TRUE(row->userToken.isEmpty());
    qDeleteAll(loaded);
    loaded.clear();

    // With two arguments the first finds the row and the second supplies the new values, so
    // category 5 becomes category 6. The parent can change here. The entity passed first holds
    // parent 3 while the row still has -1, so the parent is not used to find it.
    auto moved = category(QStringLiteral("7"), 6, 3, QStringLiteral("moved"), 333);
    EXPECT_TRUE(CategoryDatabase().updateCategory(entry.get(), moved.get()));
    CategoryDatabase().loadByUserId(QStringLiteral("7"), &loaded);
    ASSERT_EQ(loaded.size(), 1);
    EXPECT_EQ(static_cast<Category*>(loaded[0])->categoryId, 6);
    EXPECT_EQ(static_cast<Category*>(loaded[0])->parentId, 3);
    qDeleteAll(loaded);
    loaded.clear();

    EXPECT_TRUE(CategoryDatabase().deleteCategory(moved.get()));
    CategoryDatabase().loadByUserId(QStringLiteral("7"), &loaded);
    EXPECT_TRUE(loaded.isEmpty());
}

TEST_F(CategoryTable, ManyCategoriesAreSavedInOneTransaction) {
    auto a = category(QStringLiteral("7"), 1, -1, QStringLiteral("a"));
    auto b = category(QStringLiteral("7"), 2, 1, QStringLiteral("b"));
    // Repeats id 1 within the same call. The later entry wins, so two rows remain from three
    // categories.
    auto again = category(QStringLiteral("7"), 1, -1, QStringLiteral("a again"));
    EXPECT_TRUE(CategoryDatabase().saveCategories({a.get(), b.get(), again.get()}));
    QList<QObject*> loaded;
    CategoryDatabase().loadByUserId(QStringLiteral("7"), &loaded);
    QStringList names;
    for (QObject* row : loaded) names << static_cast<Category*>(row)->categoryName;
    qDeleteAll(loaded);
    names.sort();
    EXPECT_EQ(names, (QStringList{"a again", "b"}));
}

using TaskTable = LibraryFixture;

TEST_F(TaskTable, TasksRoundTripAndUpdatesKeepTheType) {
    BookTask task;
    task.userId = QStringLiteral("7");
    task.bookId = 12;
    task.type = BookTask::DownloadType;
    task.status = 1;
    task.times = 5;
    ASSERT_TRUE(BookTaskDatabase().saveBookTask(&task));
    // The type is changed before the update, but the row keeps DownloadType.
    task.type = 0;
    task.status = 3;
    task.times = 6;
    EXPECT_TRUE(BookTaskDatabase().updateBookTask(&task));
    // This load returns a new list instead of filling the caller's. The unique_ptr frees the list,
    // and the tasks in it need their own qDeleteAll.
    std::unique_ptr<QList<QObject*>> loaded(BookTaskDatabase().loadByUserId(QStringLiteral("7")));
    ASSERT_EQ(loaded->size(), 1);
    auto* row = static_cast<BookTask*>(loaded->at(0));
    EXPECT_EQ(row->bookId, 12);
    EXPECT_EQ(row->type, BookTask::DownloadType);
    EXPECT_EQ(row->status, 3);
    EXPECT_EQ(row->times, 6);
    qDeleteAll(*loaded);
    // The task in memory still has type 0 while the row has DownloadType, so the delete does not
    // depend on the type.
    EXPECT_TRUE(BookTaskDatabase().deleteBookTask(&task));
    loaded.reset(BookTaskDatabase().loadByUserId(QStringLiteral("7")));
    EXPECT_TRUE(loaded->isEmpty());
}

}  // namespace
