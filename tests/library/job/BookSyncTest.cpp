#include "library/import/FileAddService.h"
#include "library/job/BookSyncService.h"
#include "library/job/CategorySyncService.h"
#include "tests/library/job/JobFixture.h"

#include <QFile>
#include <QMap>

#include <atomic>
#include <thread>

class BookSyncTest : public JobFixture {
protected:
    struct Report {
        bool finished = false;
        bool failed = false;
        QString message;
    };
    // Waits for either signal, so a test can expect a failure as well as a success. The report is
    // filled by the slots while the wait runs and is returned by value.
    Report sync() {
        Report report;
        auto* job = new BookSyncService(settings.get());
        QObject::connect(job, &BookSyncService::syncBookFinish, &receiver, [&] { report.finished = true; });
        QObject::connect(job, &BookSyncService::syncBookFail, &receiver, [&](QString message) {
            report.failed = true;
            report.message = message;
        });
        runUntil(job, [&] { return report.finished || report.failed; });
        return report;
    }
    void syncCategories() {
        bool done = false;
        auto* job = new CategorySyncService(settings.get());
        QObject::connect(job, &CategorySyncService::syncCategoryFinish, &receiver, [&] { done = true; });
        runUntil(job, [&] { return done; });
    }
    // The user's rows by id (name), each id once or the test fails.
    QMap<int, QString> storedBooks() {
        Owned<FileEntity> stored{rows(userId)};
        QMap<int, QString> result;
        for (const FileEntity* row : stored.items) {
            // Checked before the insert, which would replace a first row of the same id without a
            // trace.
            EXPECT_FALSE(result.contains(row->bookId)) << row->bookId;
            result.insert(row->bookId, row->bookName);
        }
        return result;
    }
    // The shelf items by id (name), checked against the other containers.
    static QMap<int, QString> cachedBooks() {
        QMap<int, QString> result;
        for (const FileEntity* entity : *FileUIService::FileEBookList) {
            result.insert(entity->bookId, entity->bookName);
            // Compares pointers: list, map and category group must hold the same entity, not equal
            // copies. The count of 1 below also rules out a book listed twice in its group.
            EXPECT_EQ(FileUIService::FileEBookMap->value(entity->bookId), entity);
            const QList<FileEntity*>* group = FileUIService::FileEBookCategoryGroupMap->value(entity->categoryId);
            EXPECT_TRUE(group != nullptr && group->count(const_cast<FileEntity*>(entity)) == 1) << entity->bookId;
        }
        // Finds entries left in the map for books the list no longer has, which the loop over the
        // list cannot see.
        EXPECT_EQ(FileUIService::FileEBookMap->size(), result.size());
        return result;
    }
};

TEST_F(BookSyncTest, MergeTable) {
    FileEntity* kept = cacheBook(1, QStringLiteral("旧名"), 5);
    kept->bookPath = QStringLiteral("reader/bp//mine.epub");
    kept->isDownLoad = 1;
    FileEntity* uploaded = cacheBook(2, QStringLiteral("上传"), 5);
    uploaded->isDownLoad = 1;
    // The flags and the path were set after cacheBook, so they are written to the table here. The
    // comparison of rows and caches at the end needs both to start alike.
    BookDatabase().updateBookByUserId(kept, userId);
    BookDatabase().updateBookByUserId(uploaded, userId);
    FileEntity* noPath = cacheBook(3, QStringLiteral("无路径"), 5);
    FileEntity* moved = cacheBook(4, QStringLiteral("换类"), 5);
    cacheBook(6, QStringLiteral("要删"), 5);
    cacheBook(7, QStringLiteral("首位"), 8);
    // Each record stands for one rule: 1 is known and has a path, 2 is now uploaded, 3 gets its
    // first path, 4 changes category, 6 is deleted, 9 is deleted but was never here, 20 is new and
    // comes twice, and 21 is new in a category without a group.
    reply("/api/book/v1/sync", R"([
        {"bookId":1,"categoryId":5,"bookName":"新名","author":"甲","md5FileName":"0123456789abcdef0123456789abcdef.epub",
         "bookPath":"reader/bp//other.epub","fileType":5,"isUpload":0,"isDel":false,"updateDate":100},
        {"bookId":2,"categoryId":5,"bookName":"上传","bookPath":null,"fileType":5,"isUpload":1,"updateDate":101},
        {"bookId":3,"categoryId":5,"bookName":"无路径","bookPath":"reader/bp//x.txt","fileType":1,"updateDate":102},
        {"bookId":4,"categoryId":8,"bookName":"换类","fileType":5,"updateDate":103},
        {"bookId":6,"isDel":true,"updateDate":104},
        {"bookId":9,"isDel":true,"updateDate":105},
        {"bookId":20,"categoryId":8,"bookName":"新书","md5FileName":".hidden","bookPath":"reader/bp//n.txt","fileType":0,
         "isUpload":1,"updateDate":106},
        {"bookId":21,"categoryId":30,"bookName":"新类的书","md5FileName":"plain","bookPath":null,"fileType":1,"updateDate":90},
        {"bookId":20,"categoryId":8,"bookName":"新书又改","md5FileName":".hidden","bookPath":"reader/bp//n.txt","fileType":0,
         "isUpload":1,"updateDate":107}])");

    ASSERT_TRUE(sync().finished);

    // Known books take the received fields; their path only when they had none.
    EXPECT_EQ(kept->bookName, QStringLiteral("新名"));
    EXPECT_EQ(kept->author, QStringLiteral("甲"));
    // The extension is cut off, here ".epub". A name that starts with its only dot, as ".hidden"
    // below, stays whole.
    EXPECT_EQ(kept->md5FileName, QStringLiteral("0123456789abcdef0123456789abcdef"));
    EXPECT_EQ(kept->bookPath, QStringLiteral("reader/bp//mine.epub"));
    EXPECT_EQ(kept->isDownLoad, 1);
    EXPECT_EQ(FileUIService::FileMD5Map->value(kept->md5FileName), kept);
    EXPECT_EQ(uploaded->isUpLoad, 1);
    // isUpload 1 from the server clears the local flag, while book 1 with isUpload 0 keeps its 1.
    EXPECT_EQ(uploaded->isDownLoad, 0);
    EXPECT_EQ(noPath->bookPath, QStringLiteral("reader/bp//x.txt"));
    // Books 3 and 20 arrive with the file types 1 and 0, both with a .txt path, and both become 6.
    // Book 21 also has file type 1 but no path, and stays 0.
    EXPECT_EQ(noPath->bookType, 6);
    // A book of another category moves to the front of it.
    EXPECT_EQ(moved->categoryId, 8);
    // The group began as 1, 2, 3, 4, 6. Book 4 moved away and 6 was deleted; the rest keep their
    // order.
    EXPECT_EQ(ids(FileUIService::FileEBookCategoryGroupMap->value(5)), (QList<int>{1, 2, 3}));
    // New books first in their group (a new group without add tile), last in the list.
    EXPECT_EQ(ids(FileUIService::FileEBookCategoryGroupMap->value(8)), (QList<int>{20, 4, 7}));
    EXPECT_EQ(ids(FileUIService::FileEBookCategoryGroupMap->value(30)), (QList<int>{21}));
    // Book 4 changed its group but keeps its place in the whole list.
    EXPECT_EQ(ids(FileUIService::FileEBookList), (QList<int>{1, 2, 3, 4, 7, 20, 21}));
    const FileEntity* added = FileUIService::FileEBookMap->value(20);
    EXPECT_EQ(added->bookName, QStringLiteral("新书又改"));
    EXPECT_EQ(added->md5FileName, QStringLiteral(".hidden"));
    EXPECT_EQ(added->bookType, 6);
    EXPECT_EQ(added->isDownLoad, 0);
    const FileEntity* pathless = FileUIService::FileEBookMap->value(21);
    EXPECT_TRUE(pathless->bookPath.isEmpty());
    EXPECT_EQ(pathless->bookType, 0);
    EXPECT_EQ(cachedBooks(), storedBooks());
    // The newest time of all the records, here from the second one of book 20. The 90 of book 21
    // does not lower it.
    EXPECT_EQ(settings->getBookLastTimesByUserId(), 107);

    // The table took the same merge.
    Owned<FileEntity> stored{rows(userId)};
    for (const FileEntity* row : stored.items) {
        const FileEntity* cached = FileUIService::FileEBookMap->value(row->bookId);
        ASSERT_NE(cached, nullptr);
        EXPECT_EQ(row->categoryId, cached->categoryId) << row->bookId;
        EXPECT_EQ(row->bookPath, cached->bookPath) << row->bookId;
        EXPECT_EQ(row->isUpLoad, cached->isUpLoad) << row->bookId;
        EXPECT_EQ(row->isDownLoad, cached->isDownLoad) << row->bookId;
        EXPECT_EQ(row->times, cached->times) << row->bookId;
    }
}

TEST_F(BookSyncTest, MarkRules) {
    struct Case {
        const char* name;
        std::string data;
        bool finished;
        long long mark;
    };
    // The mark is carried through the cases: 50 stays for an empty list and for a book without a
    // time, rises to 70 as the higher of 70 and 60, and is still 70 after both failures.
    settings->saveBookLastTimesByUserId(50);
    for (const Case& c : {Case{"empty", "[]", true, 50}, Case{"no times", R"([{"bookId":1,"categoryId":2}])", true, 50},
                          Case{"newest", R"([{"bookId":2,"updateDate":70},{"bookId":3,"updateDate":60}])", true, 70},
                          Case{"not a list", R"({"bookId":4})", false, 70}, Case{"no data", "", false, 70}}) {
        SCOPED_TRACE(c.name);
        reply("/api/book/v1/sync", c.data);
        const Report report = sync();
        EXPECT_EQ(report.finished, c.finished);
        if (!c.finished) {
            EXPECT_EQ(report.message, BookSyncService::parseErrorMessage());
        }
        EXPECT_EQ(settings->getBookLastTimesByUserId(), c.mark);
    }
    // Book 4 came as a single object instead of a list, so it must not be here.
    EXPECT_EQ(cachedBooks().keys(), (QList<int>{1, 2, 3}));
}

// After a healthy first sync the server changes; a sync that fails midway
// leaves everything as it was, and the next healthy one converges.
TEST_F(BookSyncTest, MidSyncFailuresChangeNothingAndTheNextSyncConverges) {
    // Filled with the ids the server gives out, so it is the state both sides have to reach.
    QMap<int, QString> onServer;
    auto add = [&](const std::string& name) {
        standin::BookSeed seed;
        seed.bookName = name;
        seed.bookPath = "reader/bp//" + name + ".epub";
        seed.md5FileName = name + ".epub";
        onServer.insert(static_cast<int>(server->createBook(user.uid, seed)), QString::fromStdString(name));
    };
    for (int i = 0; i < 12; ++i) add("book" + std::to_string(i));
    syncCategories();
    ASSERT_TRUE(sync().finished);
    ASSERT_EQ(storedBooks(), onServer);

    // Three books this device has not received. Every failing sync below could bring them in, so
    // before, with its twelve books, is a real test.
    for (int i = 12; i < 15; ++i) add("book" + std::to_string(i));
    const qint64 mark = settings->getBookLastTimesByUserId();
    const QMap<int, QString> before = storedBooks();
    struct Case {
        const char* name;
        std::optional<standin::Fault> fault;
        bool refuseWrites;
    };
    for (const Case& c : {Case{"not JSON", standin::Fault::nonJson(1), false},
                          Case{"dropped mid-body", standin::Fault::drop(1), false},
                          Case{"table turns read-only", std::nullopt, true}}) {
        SCOPED_TRACE(c.name);
        if (c.fault) server->scriptFault("/api/book/v1/sync", *c.fault);
        if (c.refuseWrites)
            sql(QStringLiteral("create trigger refuse before insert on book begin select raise(abort, 'read-only'); end"));
        const Report report = sync();
        // Dropped before the checks, as the healthy sync at the end has to insert rows.
        if (c.refuseWrites) sql(QStringLiteral("drop trigger refuse"));
        EXPECT_TRUE(report.failed);
        EXPECT_EQ(storedBooks(), before);
        EXPECT_EQ(cachedBooks(), before);
        EXPECT_EQ(settings->getBookLastTimesByUserId(), mark);
    }

    // Works because the mark did not move: the three books are still newer than it and are sent
    // again.
    ASSERT_TRUE(sync().finished);
    EXPECT_EQ(storedBooks(), onServer);
    EXPECT_EQ(cachedBooks(), onServer);
    EXPECT_GT(settings->getBookLastTimesByUserId(), mark);
}

// A first sync of a library whose list is longer than any API reply may be:
// the list has a cap of its own and is read book by book as it arrives. A
// reply beyond that cap still fails, and changes nothing.
TEST_F(BookSyncTest, AListBeyondTheApiReplyCapSyncsAndOneBeyondTheListCapChangesNothing) {
    // Puts the limits back in its destructor, so that an ASSERT leaving the test early cannot pass
    // the small caps on to later tests.
    struct Caps {
        explicit Caps(const QString& database) : database(database) { apply(16, 1); }
        ~Caps() { apply(0, 0); }
        void apply(int apiKiB, int listMiB) const {
            configureReplyLimits(apiKiB, listMiB);
            AppPaths::setDatabaseFilePath(database);
        }
        QString database;
    } caps(database.path());

    QMap<int, QString> onServer;
    for (int i = 0; i < 300; ++i) {
        standin::BookSeed seed;
        seed.bookName = "book" + std::to_string(i);
        seed.bookPath = "reader/bp//" + seed.bookName + ".epub";
        seed.md5FileName = seed.bookName + ".epub";
        onServer.insert(static_cast<int>(server->createBook(user.uid, seed)), QString::fromStdString(seed.bookName));
    }
    const Report first = sync();
    ASSERT_TRUE(first.finished) << first.message.toStdString();
    EXPECT_EQ(storedBooks(), onServer);
    EXPECT_EQ(cachedBooks(), onServer);
    const qint64 mark = settings->getBookLastTimesByUserId();
    EXPECT_GT(mark, 0);

    // Each record is over 270 bytes long, 200 of them the name, so 5000 make more than 1.35
    // million bytes, above the list's cap of 1 MiB. Their times are all later than the mark, which
    // would move if even one record were taken.
    std::string data = "[";
    for (int i = 0; i < 5000; ++i)
        data += (i ? "," : "") + std::string(R"({"bookId":)") + std::to_string(100000 + i) +
                R"(,"categoryId":1,"fileType":5,"updateDate":)" + std::to_string(mark + 1 + i) +
                R"(,"bookName":")" + std::string(200, 'n') + R"("})";
    reply("/api/book/v1/sync", data + "]");
    const Report beyond = sync();
    EXPECT_TRUE(beyond.failed);
    EXPECT_EQ(beyond.message, QStringLiteral("UnknownContentError  "));
    EXPECT_EQ(storedBooks(), onServer);
    EXPECT_EQ(cachedBooks(), onServer);
    EXPECT_EQ(settings->getBookLastTimesByUserId(), mark);
}

// The UI thread keeps walking the caches while a large reply is merged: the
// request thread only parses and writes the table, so nothing races.
TEST_F(BookSyncTest, MergeWhileTheUiThreadReadsTheCaches) {
    std::string data = "[";
    for (int i = 0; i < 2000; ++i)
        data += (i ? "," : "") + std::string(R"({"bookId":)") + std::to_string(i) +
                R"(,"categoryId":1,"bookName":"b","fileType":5,"updateDate":)" + std::to_string(i + 1) + "}";
    reply("/api/book/v1/sync", data + "]");
    Report report;
    auto* job = new BookSyncService(settings.get());
    QObject::connect(job, &BookSyncService::syncBookFinish, &receiver, [&] { report.finished = true; });
    // Started on the pool directly, as the wait below has work of its own: its condition is also
    // the reader.
    pool.start(job);
    long long walked = 0;
    ASSERT_TRUE(waitFor([&] {
        // Reads a field of each entity, not just the pointer, so an entity freed or half built by
        // another thread would be touched here.
        for (const FileEntity* entity : *FileUIService::FileEBookList) walked += entity->bookId >= 0 ? 1 : 0;
        for (const QList<FileEntity*>* group : *FileUIService::FileEBookCategoryGroupMap) walked += group->size();
        return report.finished;
    }));
    EXPECT_EQ(FileUIService::FileEBookList->size(), 2000);
    EXPECT_EQ(storedBooks().size(), 2000);
}

// The mark is stored with the table, on the request thread: when the caches
// show the first books of a large reply, it already covers all of them, and
// the UI thread, which applies them a slice at a time, writes nothing.
TEST_F(BookSyncTest, TheMarkIsStoredBeforeTheCachesTakeTheBooks) {
    // At that size the caches need about five turns, which leaves the wait below a chance to look
    // in between.
    constexpr int Books = 100000;  // several of the UI thread's slices, which take some 20,000 each
    std::string data = "[";
    for (int i = 0; i < Books; ++i)
        data += (i ? "," : "") + std::string(R"({"bookId":)") + std::to_string(i) +
                R"(,"categoryId":1,"fileType":5,"updateDate":)" + std::to_string(1000 + i) + "}";
    reply("/api/book/v1/sync", data + "]");
    Report report;
    auto* job = new BookSyncService(settings.get());
    QObject::connect(job, &BookSyncService::syncBookFinish, &receiver, [&] { report.finished = true; });
    pool.start(job);
    int shownFirst = 0;
    long long markThen = 0;
    ASSERT_TRUE(waitFor([&] {
        // Taken once, at the first look that finds books on the shelf: how many there are, and
        // what the mark is at that moment.
        if (shownFirst == 0 && !FileUIService::FileEBookList->isEmpty()) {
            shownFirst = FileUIService::FileEBookList->size();
            markThen = settings->getBookLastTimesByUserId();
        }
        return report.finished;
    }));
    // Had all the books appeared at once, the mark read with them would say nothing about the
    // order.
    ASSERT_LT(shownFirst, Books) << "the caches took the whole reply in one turn";
    // Book i has the time 1000 + i, so the last of the 100000 has 100999. The mark already has
    // this value while later books are still to come.
    EXPECT_EQ(markThen, 1000 + Books - 1);
    // A second settings object for the same user must give the same mark, so it was stored and is
    // not just held by the first one.
    UserConfigService stored;
    stored.init(userId);
    EXPECT_EQ(stored.getBookLastTimesByUserId(), 1000 + Books - 1);
}

// Two devices on one account: device A adds a book, then this device imports
// one and syncs. The import's own record is newer than A's book, yet A's book
// arrives: only the book sync moves the mark, to what it has received.
TEST_F(BookSyncTest, AnotherDevicesBookArrivesAfterAnImport) {
    syncCategories();
    ASSERT_TRUE(sync().finished);
    const qint64 mark = settings->getBookLastTimesByUserId();

    standin::BookSeed seed;
    seed.bookName = "device A's book";
    seed.bookPath = "reader/bp//a.epub";
    // Made after the last sync and before the import, so its time lies between the mark and that
    // of the import's own record.
    const int fromA = int(server->createBook(user.uid, seed));

    const QString imported = QString::fromStdString(serverFolder.path()) + "/mine.txt";
    QFile file(imported);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("this device's book\n");
    file.close();
    Owned<FileEntity> entities;
    FileUIService::makeBooks({imported}, &entities.items, userId);
    bool added = false;
    auto* job = new FileAddService(userId, token, Category::SystemDefaultCategoryId, &entities.items, settings.get(),
                                   false);
    QObject::connect(job, &FileAddService::addBookFinish, &receiver, [&](QList<FileEntity*>* list, QObject*, QString) {
        added = list->size() == 1;
        // The slot deletes the list it was given, but not the books in it.
        delete list;
    });
    runUntil(job, [&] { return added; });
    // The check the test turns on. Had the import moved the mark to its own record's time, the
    // sync below would ask for later changes only and never receive device A's book.
    EXPECT_EQ(settings->getBookLastTimesByUserId(), mark);

    ASSERT_TRUE(sync().finished);
    ASSERT_NE(FileUIService::FileEBookMap->value(fromA), nullptr);
    EXPECT_EQ(FileUIService::FileEBookMap->value(fromA)->bookName, QStringLiteral("device A's book"));
    EXPECT_EQ(storedBooks().value(fromA), QStringLiteral("device A's book"));
}
