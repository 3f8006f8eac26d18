/*
 * Exercises the in-memory shelf: books, categories and transfer tasks loaded from the database
 * into static lists and maps, then searched, extended and cleared. One object sits in several
 * containers at once, so each test also pins down who frees it: a group clear or a full clear
 * deletes items, while taking out a single item hands it back to the caller. Placeholders depend
 * on the categories being loaded first. The caches accept changes on the UI thread only, so a
 * background load builds a separate set that is installed afterwards.
 */
#include "library/cache/CategoryUIService.h"
#include "library/cache/FileTypeService.h"
#include "library/cache/LibraryData.h"
#include "library/cache/UiThread.h"
#include "library/db/BookTask.h"
#include "library/db/BookTaskDatabase.h"
#include "library/request/CategoryService.h"
#include "tests/library/LibraryFixture.h"
#include "tests/support/qt/MessageCapture.h"

#include <QThread>

#include <thread>

namespace {

TEST(FileTypeService, TypeFollowsTheExtensionInAnyCase) {
    // The numbers are 5 for epub, 6 for txt, 2 for fonts, 3 for pictures, 4 for mindz and 0 for
    // the rest. Only the last extension of the file name counts: archive.tar.gz gives 0, and so
    // does /my.epub/readme, where the dot belongs to a folder.
    const std::pair<const char*, int> cases[] = {
        {"a.epub", 5},  {"a.EPUB", 5},     {"a.txt", 6},        {"a.Txt", 6},        {"a.ttf", 2},
        {"a.otf", 2},   {"a.ttc", 2},      {"a.woff", 2},       {"a.woff2", 2},      {"a.jpg", 3},
        {"a.jpeg", 3},  {"a.png", 3},      {"a.bmp", 3},        {"a.gif", 3},        {"a.mindz", 4},
        {"a.pdf", 0},   {"archive.tar.gz", 0}, {"noextension", 0}, {"", 0},         {"/my.epub/readme", 0},
    };
    for (const auto& [path, type] : cases) EXPECT_EQ(FileTypeService::getBookType(QString::fromUtf8(path)), type) << path;
}

TEST(FileUIService, BareMd5CutsAtTheLastDotUnlessItIsTheFirstCharacter) {
    // In a.b.c the last dot is at index 3, which leaves a.b; in .x it is at index 0, and cutting
    // there would leave nothing, so the name stays whole.
    const std::pair<const char*, const char*> cases[] = {
        {"0123456789abcdef0123456789abcdef.epub", "0123456789abcdef0123456789abcdef"},
        {"0123456789abcdef0123456789abcdef", "0123456789abcdef0123456789abcdef"},
        {".x", ".x"},
        {"abc", "abc"},
        {"a.b.c", "a.b"},
        {"", ""},
    };
    for (const auto& [name, bare] : cases) EXPECT_EQ(FileUIService::bareMd5(QString::fromUtf8(name)), QString::fromUtf8(bare));
}

using ShelfCache = LibraryFixture;

// Returns void because ASSERT_TRUE needs that. A failure leaves this helper only, and the calling
// test goes on. The caller still owns the entity.
void store(FileEntity* entity) { ASSERT_TRUE(BookDatabase().saveBookByUserId(entity, entity->userId)); }

TEST_F(ShelfCache, LoadFillsEveryContainerWithTrimmedKeysAndTypesFromThePath) {
    const QString md5 = QStringLiteral("0123456789abcdef0123456789abcdef");
    auto epub = book("7", 1, "Epub", 30, 4);
    epub->md5FileName = md5 + QStringLiteral(".epub");
    epub->bookType = 5;
    auto untyped = book("7", 2, "Untyped", 20, 4);
    untyped->bookPath = QStringLiteral("reader/bp//ffffffffffffffffffffffffffffffff.txt");
    untyped->bookType = 0;
    auto noMd5 = book("7", 3, "No md5", 10, 5);
    // Belongs to another user id and has the highest times value, so it would be noticed if the
    // load did not filter by user.
    auto guest = book("-1", -11, "Guest", 40, 4);
    for (auto* entity : {epub.get(), untyped.get(), noMd5.get(), guest.get()}) store(entity);

    DataService::initBookByUserId(QStringLiteral("7"));

    ASSERT_EQ(FileUIService::FileEBookList->size(), 3);
    QList<int> ids;
    for (const FileEntity* entity : *FileUIService::FileEBookList) ids << entity->bookId;
    EXPECT_EQ(ids, (QList<int>{1, 2, 3}));
    for (FileEntity* entity : *FileUIService::FileEBookList) {
        // The list, the id map and the category group must hold the same pointer, not copies; a
        // change through one is then seen through all, and the object may be freed only once.
        EXPECT_EQ(FileUIService::FileEBookMap->value(entity->bookId), entity);
        EXPECT_TRUE(FileUIService::FileEBookCategoryGroupMap->value(entity->categoryId)->contains(entity));
    }
    FileEntity* cachedEpub = FileUIService::FileEBookMap->value(1);
    EXPECT_EQ(cachedEpub->md5FileName, md5);
    // Only book 1 has an md5 name, so the map has a single key, without the .epub it was saved
    // with; books lacking one add no empty key.
    EXPECT_EQ(FileUIService::FileMD5Map->keys(), QList<QString>{md5});
    // Saved with type 0, so the load works it out from the .txt path and gets 6.
    EXPECT_EQ(FileUIService::FileEBookMap->value(2)->bookType, 6);
    Owned<FileEntity> stored{rows("7")};
    EXPECT_EQ(stored.items[1]->bookType, 0);  // the table keeps what it holds
    // Books 1 and 2 are in category 4. No placeholder is counted, because loading alone does not
    // add any.
    EXPECT_EQ(FileUIService::FileEBookCategoryGroupMap->value(4)->size(), 2);
}

TEST_F(ShelfCache, PlaceholdersCloseEveryCategoryInAscendingOrder) {
    DataService::addBookFalseBookEntity();
    EXPECT_TRUE(FileUIService::FileEBookCategoryGroupMap->isEmpty());  // no category, no placeholder

    // Saved as 9 and then 4, so the ascending keys checked below cannot come from the order of
    // insertion.
    for (int id : {9, 4}) {
        auto entry = category("7", id, -1, QStringLiteral("c%1").arg(id));
        ASSERT_TRUE(CategoryService::saveCategory(entry.get()));
    }
    auto entity = book("7", 1, "Book", 1, 4);
    store(entity.get());
    // The order matters: placeholders are made for the categories already loaded and go after the
    // books already in each group, so they come last.
    DataService::initCategory("7");
    DataService::initBookByUserId("7");
    DataService::addBookFalseBookEntity();

    const auto* groups = FileUIService::FileEBookCategoryGroupMap;
    EXPECT_EQ(groups->keys(), (QList<int>{4, 9}));
    ASSERT_EQ(groups->value(4)->size(), 2);
    EXPECT_EQ(groups->value(4)->at(0)->bookId, 1);
    EXPECT_EQ(groups->value(4)->at(1)->bookId, FileUIService::PlaceholderBookId);
    // Category 9 has no books, yet it still gets a group, holding just its placeholder.
    ASSERT_EQ(groups->value(9)->size(), 1);
    EXPECT_EQ(groups->value(9)->at(0)->bookId, FileUIService::PlaceholderBookId);
    // Placeholders live in the groups only; in the flat list they would count as real books.
    EXPECT_FALSE(FileUIService::FileEBookList->contains(groups->value(9)->at(0)));

    // A new item goes before the placeholder, at the front or the back.
    auto* front = book("7", 2, "Front", 2, 4).release();
    auto* back = book("7", 3, "Back", 3, 4).release();
    // The caches take over the released pointers and free them in clearBook, so the test must not
    // delete them.
    FileUIService::addToCache(front, true);
    FileUIService::addToCache(back, false);
    QList<int> ids;
    for (const FileEntity* item : *groups->value(4)) ids << item->bookId;
    // The group was 1, placeholder. Adding 2 at the front gives 2, 1, placeholder; adding 3 at the
    // back puts it after 1 but still ahead of the placeholder.
    EXPECT_EQ(ids, (QList<int>{2, 1, 3, FileUIService::PlaceholderBookId}));

    // clearBook frees items, placeholders and lists (the sanitizer sees leaks).
    DataService::clearBook();
    EXPECT_TRUE(FileUIService::FileEBookCategoryGroupMap->isEmpty());
    EXPECT_TRUE(FileUIService::FileEBookList->isEmpty());
    EXPECT_TRUE(FileUIService::FileEBookMap->isEmpty());
}

TEST_F(ShelfCache, SearchIsCaseSensitiveAndNeverFindsNamelessItems) {
    // Item 3 has an empty name. All four fall into category 1, the helper's default.
    for (auto [id, name] : {std::pair{1, "Alpha book"}, {2, "alpha"}, {3, ""}, {4, "Beta"}}) {
        FileUIService::addToCache(book("7", id, QString::fromUtf8(name), id).release(), false);
    }
    auto names = [](const QList<FileEntity*>* list) {
        QStringList result;
        for (const FileEntity* entity : *list) result << entity->bookName;
        return result;
    };
    EXPECT_EQ(names(FileUIService::seachByKeyword("alpha")), QStringList{"alpha"});
    EXPECT_EQ(names(FileUIService::seachByKeyword("Alpha")), QStringList{"Alpha book"});
    // An empty keyword matches each item that has a name, so three of the four are found and item
    // 3 stays out.
    EXPECT_EQ(names(FileUIService::seachByKeyword("")), (QStringList{"Alpha book", "alpha", "Beta"}));

    // An item taken out of the caches leaves the search result and its group too.
    FileEntity* beta = FileUIService::FileEBookMap->value(4);
    // This only unlinks the item from the containers and does not free it, which is why the test
    // deletes it at the end.
    FileUIService::clearFileFromCache(beta);
    EXPECT_FALSE(FileUIService::SeachResultBookList->contains(beta));
    EXPECT_FALSE(FileUIService::FileEBookMap->contains(4));
    // The group held four items and loses one.
    EXPECT_EQ(FileUIService::FileEBookCategoryGroupMap->value(1)->size(), 3);  // the group stays
    delete beta;
}

TEST_F(ShelfCache, ClearByCategoryFreesTheGroupsItemsEverywhere) {
    FileUIService::addToCache(book("7", 1, "one", 1, 4).release(), false);
    FileUIService::addToCache(book("7", 2, "two", 1, 5).release(), false);
    // Unlike taking out a single item, this deletes the group's items, so no pointer to book 1 may
    // be used afterwards. The emptied list for category 4 stays in the map.
    FileUIService::clearByCategoryId(4);
    EXPECT_TRUE(FileUIService::FileEBookCategoryGroupMap->value(4)->isEmpty());
    EXPECT_EQ(FileUIService::FileEBookList->size(), 1);
    EXPECT_FALSE(FileUIService::FileEBookMap->contains(1));
    FileUIService::clearByCategoryId(77);  // unknown: nothing happens
}

TEST_F(ShelfCache, CategoriesAreGroupedByParentAndTheDefaultOneIsFound) {
    for (const auto& [id, parent, name] : {std::tuple{3, -1, "默认分类"}, {5, -1, "Top"}, {6, 5, "Child"}}) {
        auto entry = category("7", id, parent, QString::fromUtf8(name));
        ASSERT_TRUE(CategoryService::saveCategory(entry.get()));
    }
    auto foreign = category("8", 9, -1, "Foreign");
    ASSERT_TRUE(CategoryService::saveCategory(foreign.get()));
    // The id is static and may still hold a value from an earlier test; resetting it proves that
    // the 3 comes from this load.
    Category::SystemDefaultCategoryId = -1;
    DataService::initCategory("7");

    EXPECT_EQ(Category::SystemDefaultCategoryId, 3);
    // Category 9 belongs to user 8 and must not appear.
    EXPECT_EQ(CategoryUIService::CategoryMap->keys(), (QList<int>{3, 5, 6}));
    // Parent -1 marks the top level, so categories 3 and 5 are here and 6 is filed under 5.
    EXPECT_EQ(CategoryUIService::CategoryGroupMap->value(-1)->size(), 2);
    EXPECT_EQ(CategoryUIService::CategoryGroupMap->value(5)->at(0)->categoryName, QStringLiteral("Child"));

    // Loaded twice without clearing: twice in the groups, once in the map;
    // clear frees each once (the sanitizer sees a double free or a leak).
    DataService::initCategory("7");
    // Two top-level categories loaded twice make four entries, while the map is keyed by id and
    // still has three.
    EXPECT_EQ(CategoryUIService::CategoryGroupMap->value(-1)->size(), 4);
    EXPECT_EQ(CategoryUIService::CategoryMap->size(), 3);
    DataService::clearCategory();
    EXPECT_TRUE(CategoryUIService::CategoryMap->isEmpty());
    EXPECT_TRUE(CategoryUIService::CategoryGroupMap->isEmpty());
}

TEST(CategoryUIService, OnlyTheDefaultCategoryGoesFirst) {
    Category a, b, named;
    named.categoryName = Category::defaultCategoryName;
    b.categoryName = QStringLiteral("other");
    QList<Category*> list{&a};
    // False means the list was left alone, so placing the category is still up to the caller.
    EXPECT_FALSE(CategoryUIService::keepDefaultCategoryFirst(&list, &b));
    EXPECT_EQ(list, QList<Category*>{&a});
    EXPECT_TRUE(CategoryUIService::keepDefaultCategoryFirst(&list, &named));
    EXPECT_EQ(list, (QList<Category*>{&named, &a}));
}

TEST_F(ShelfCache, TasksLoadIntoTheirQueuesAndAMissingTableLeavesThemEmpty) {
    // Book 1 gets two download tasks on purpose, and type 0 ends up in the upload queue.
    for (const auto& [id, type] : {std::pair{1, BookTask::DownloadType}, {1, BookTask::DownloadType}, {2, 0}}) {
        BookTask task;
        task.userId = "7";
        task.bookId = id;
        task.type = type;
        ASSERT_TRUE(BookTaskDatabase().saveBookTask(&task));
    }
    DataService::initBookTask("7");
    EXPECT_EQ(FileUIService::BookDownloadTaskQueue->size(), 2);
    EXPECT_EQ(FileUIService::DownLoadTaskMap->size(), 1);
    // The queue keeps both tasks of book 1, but the map has room for one per book id, and the
    // later one wins.
    EXPECT_EQ(FileUIService::DownLoadTaskMap->value(1), FileUIService::BookDownloadTaskQueue->last());
    EXPECT_EQ(FileUIService::BookUploadTaskQueue->size(), 1);
    EXPECT_EQ(FileUIService::UpLoadTaskMap->keys(), QList<int>{2});
    FileUIService::clearBookTasks();

    ASSERT_TRUE(database.runRaw({QStringLiteral("drop table BookTask")}));
    MessageCapture messages;
    DataService::initBookTask("7");
    // The queues were emptied before the table was dropped, so an entry here could only come from
    // the failed load.
    EXPECT_TRUE(FileUIService::BookDownloadTaskQueue->isEmpty());
    EXPECT_TRUE(FileUIService::BookUploadTaskQueue->isEmpty());
}

// A load on a pool thread reads into a detached set that the UI thread
// installs; the caches themselves refuse changes from the pool thread.
TEST_F(ShelfCache, APoolThreadLoadsDetachedAndTheUiThreadInstalls) {
    auto entry = category("7", 4, -1, "默认分类");
    ASSERT_TRUE(CategoryService::saveCategory(entry.get()));
    auto entity = book("7", 1, "Book", 1, 4);
    entity->md5FileName = QStringLiteral("0123456789abcdef0123456789abcdef.txt");
    store(entity.get());
    // Stands for the set already on show. It is not in the database, so finding it later proves
    // that the background load left the caches alone.
    FileUIService::addToCache(book("7", 99, "Former", 1, 4).release(), false);

    MessageCapture messages;
    std::unique_ptr<LibraryData> data;
    // The join comes before data is read, so the two threads never use it at the same time.
    std::thread([&data] {
        // Refused here: the caches belong to the UI thread.
        FileUIService::addToCache(book("7", 50, "Stray", 1).get(), false);
        DataService::initBookByUserId("7");
        data = DataService::loadUserData("7");
    }).join();
    // Two calls in the thread go for the shared caches, addToCache and initBookByUserId, so at
    // least two refusals are logged; loadUserData works on its own set.
    EXPECT_GE(messages.count("on the UI thread only"), 2);
    EXPECT_EQ(FileUIService::FileEBookList->size(), 1);  // still the former set
    ASSERT_EQ(data->books.size(), 1);
    // The objects were created on a thread that has ended. They must have been moved to this one,
    // which plays the UI thread, or their queued events would never be delivered.
    EXPECT_EQ(data->books[0]->thread(), QThread::currentThread());
    EXPECT_EQ(data->categories.size(), 1);

    // Ownership passes to the caches, and the former set is replaced rather than added to: one
    // book remains, with id 1 instead of 99.
    DataService::install(std::move(data));
    ASSERT_EQ(FileUIService::FileEBookList->size(), 1);
    EXPECT_EQ(FileUIService::FileEBookList->at(0)->bookId, 1);
    EXPECT_TRUE(FileUIService::FileMD5Map->contains("0123456789abcdef0123456789abcdef"));
    EXPECT_EQ(CategoryUIService::CategoryMap->keys(), QList<int>{4});
    EXPECT_EQ(FileUIService::FileEBookCategoryGroupMap->value(4)->size(), 2);  // the book and its placeholder
}

TEST_F(ShelfCache, MakeBooksGivesNewLocalItems) {
    // These items never enter the caches, so the test has to free them itself.
    Owned<FileEntity> made;
    FileUIService::makeBooks({"/x/a.EPUB", "/x/b.png"}, &made.items, "7");
    ASSERT_EQ(made.items.size(), 2);
    EXPECT_EQ(made.items[0]->bookPath, QStringLiteral("/x/a.EPUB"));
    EXPECT_EQ(made.items[0]->bookType, 5);
    EXPECT_EQ(made.items[1]->bookType, 3);
    for (const FileEntity* entity : made.items) {
        EXPECT_EQ(entity->userId, QStringLiteral("7"));
        // New items share the id -1, so they cannot be told apart by id yet.
        EXPECT_EQ(entity->bookId, -1);
        EXPECT_EQ(entity->isUpLoad, 0);
        EXPECT_EQ(entity->isDownLoad, 1);
    }
    // An empty path gives the base path plus one more slash, although the fixture's base already
    // ends in one.
    EXPECT_EQ(FileUIService::getFileAllPath(""), AppPaths::basePath() + "/");
}

}  // namespace
