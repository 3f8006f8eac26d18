#include "library/job/BookCategoryService.h"
#include "library/job/BookDeleteLocalService.h"
#include "library/job/BookDeleteService.h"
#include "library/job/BookEditService.h"
#include "library/job/BookReadPositionLoadService.h"
#include "library/job/BookRecentReadService.h"
#include "library/job/BookSaveRecentReadService.h"
#include "library/request/FileEntityService.h"
#include "tests/library/job/JobFixture.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QThread>

class BookJobsTest : public JobFixture {
protected:
    // A book of the user known to the server, on the shelf and in the table,
    // with its library file on disk when asked.
    FileEntity* serverBook(const std::string& name, bool withFile) {
        // The file name comes from the book name, so two books seeded with one name would share
        // one library file. Tests that call this more than once use different names.
        const QString md5 = QString::fromLatin1(
            QCryptographicHash::hash(QByteArray::fromStdString(name), QCryptographicHash::Md5).toHex());
        standin::BookSeed seed;
        seed.bookName = name;
        seed.bookPath = "reader/bp//" + md5.toStdString() + ".epub";
        seed.md5FileName = md5.toStdString() + ".epub";
        const int id = static_cast<int>(server->createBook(user.uid, seed));
        // The local entity takes the id the server just gave out, so later requests name a book
        // the server knows. Released here, the entity is held by plain pointer in the caches and
        // by the caller. A test whose job takes it off the shelf has to delete it.
        FileEntity* entity = book(userId, id, QString::fromStdString(name), 1).release();
        entity->bookPath = QString::fromStdString(seed.bookPath);
        // The server's record has the name with ".epub", the local entity the bare hash.
        entity->md5FileName = md5;
        entity->isDownLoad = withFile ? 1 : 0;
        if (withFile) writeFile(entity->bookPath);
        BookDatabase().saveBookByUserId(entity, userId);
        FileUIService::addToCache(entity, false);
        return entity;
    }
    // Returns void because ASSERT_TRUE may only stand in a void function. A failure here ends this
    // helper, not its caller.
    void writeFile(const QString& bookPath) {
        QFile file(library.path() + QLatin1Char('/') + bookPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("book");
    }
    bool fileExists(const FileEntity* entity) const {
        return QFile::exists(library.path() + QLatin1Char('/') + entity->bookPath);
    }
    // Writes isDownLoad only when the row is found, so a caller's preset value shows that there
    // was none.
    bool rowExists(const FileEntity* entity, int* isDownLoad = nullptr) {
        Owned<FileEntity> stored{rows(userId)};
        for (const FileEntity* row : stored.items)
            if (row->bookId == entity->bookId) {
                if (isDownLoad) *isDownLoad = row->isDownLoad;
                return true;
            }
        return false;
    }
};

TEST_F(BookJobsTest, PositionLoadTable) {
    struct Case {
        const char* name;
        std::string data;
        // Positions are 64-bit: 200000000000 in the second case would not fit an int.
        QMap<long long, long long> positions;
        long long mark;
    };
    // The mark runs through both cases. The empty list must leave 40. The second reply then has
    // the times 60, 90 and 80, and the mark becomes 90, the highest and not the last. Book 3 comes
    // twice and ends with 200000000000, and the page index "7" is read as a number although it is
    // sent as a string.
    settings->saveReadPositionLastTimes(40);
    for (const Case& c :
         {Case{"empty keeps the mark", "[]", {}, 40},
          Case{"later element wins, newest time stored",
               R"([{"bookId":3,"pageIndex":100000000005,"lastSyncDate":60},{"bookId":4,"pageIndex":"7","lastSyncDate":90},
                   {"bookId":3,"pageIndex":200000000000,"lastSyncDate":80}])",
               {{3, 200000000000LL}, {4, 7}}, 90}}) {
        SCOPED_TRACE(c.name);
        reply("/api/book/v1/getPageIndex", c.data);
        QMap<long long, long long>* received = nullptr;
        auto* job = new BookReadPositionLoadService(settings->getReadPositionLastTimes(), token, settings.get());
        QObject::connect(job, &BookReadPositionLoadService::success, &receiver,
                         [&](QMap<long long, long long>* map) { received = map; });
        runUntil(job, [&] { return received != nullptr; });
        // The signal hands over a map on the heap. The unique_ptr frees it, also when a later
        // check fails.
        std::unique_ptr<QMap<long long, long long>> owned(received);
        EXPECT_EQ(*received, c.positions);
        EXPECT_EQ(settings->getReadPositionLastTimes(), c.mark);
    }
}

// One position per book read: a large library's list outgrows an API reply.
TEST_F(BookJobsTest, APositionListBeyondTheApiReplyCapLoads) {
    // 16 KiB for an API reply, 1 MiB for a list. The thousand elements below take nearly 60 bytes
    // each, so the reply is well over the first limit and well under the second.
    configureReplyLimits(16, 1);
    AppPaths::setDatabaseFilePath(database.path());
    std::string data = "[";
    // Book i gets page 100000000000 + i and time i + 1. The last one, 999, therefore has page
    // 100000000999 and sets the mark to 1000.
    for (int i = 0; i < 1000; ++i)
        data += (i ? "," : "") + std::string(R"({"bookId":)") + std::to_string(i) + R"(,"pageIndex":)" +
                std::to_string(100000000000LL + i) + R"(,"lastSyncDate":)" + std::to_string(i + 1) + "}";
    reply("/api/book/v1/getPageIndex", data + "]");
    QMap<long long, long long>* received = nullptr;
    auto* job = new BookReadPositionLoadService(0, token, settings.get());
    QObject::connect(job, &BookReadPositionLoadService::success, &receiver,
                     [&](QMap<long long, long long>* map) { received = map; });
    bool failed = false;
    // Failure ends the wait too, so that the limits are put back in that case as well.
    QObject::connect(job, &BookReadPositionLoadService::fail, &receiver, [&] { failed = true; });
    runUntil(job, [&] { return received != nullptr || failed; });
    std::unique_ptr<QMap<long long, long long>> owned(received);
    // Has to come before the first ASSERT, which leaves the test when it fails and would skip the
    // reset.
    configureReplyLimits(0, 0);
    AppPaths::setDatabaseFilePath(database.path());
    ASSERT_NE(received, nullptr);
    ASSERT_EQ(received->size(), 1000);
    EXPECT_EQ(received->value(999), 100000000999LL);
    EXPECT_EQ(settings->getReadPositionLastTimes(), 1000);
}

TEST_F(BookJobsTest, RecentReadFetchAndStore) {
    FileEntity* a = cacheBook(12, QStringLiteral("甲"), 1);
    FileEntity* b = cacheBook(7, QStringLiteral("乙"), 1);
    // 99 is not on the shelf and is left out. The others come back in the order of the reply, as
    // the shelf's own entities, which is why the check compares pointers and only the list is
    // freed.
    reply("/api/book/v1/getReadBookRecords", "[7, 99, 12]");
    QList<FileEntity*>* received = nullptr;
    auto* job = new BookRecentReadService(token, settings.get());
    QObject::connect(job, &BookRecentReadService::success, &receiver, [&](QList<FileEntity*>* list) { received = list; });
    runUntil(job, [&] { return received != nullptr; });
    std::unique_ptr<QList<FileEntity*>> owned(received);
    EXPECT_EQ(*received, (QList<FileEntity*>{b, a}));

    // Never started as a job: saveRecentRead is called directly, on the test's thread.
    BookRecentReadService store(token, settings.get());
    struct Case {
        QList<FileEntity*> list;
        const char* stored;
    };
    // Not on the shelf, and its id is still stored: the list is written as given, in its order. An
    // empty list leaves the earlier "1;2" alone.
    FileEntity c;
    c.bookId = 30;
    settings->saveRecentRead(QStringLiteral("1;2"));
    for (const Case& each : {Case{{}, "1;2"}, Case{{b}, "7"}, Case{{a, b, &c}, "12;7;30"}}) {
        QList<FileEntity*> list = each.list;
        store.saveRecentRead(&list);
        EXPECT_EQ(settings->getRecentRead(), QString::fromLatin1(each.stored));
    }
}

TEST_F(BookJobsTest, LatestReadTable) {
    FileEntity* first = cacheBook(1, QStringLiteral("甲"), 5, 10);
    FileEntity* read = cacheBook(2, QStringLiteral("乙"), 5, 20);
    settings->saveBookLastTimesByUserId(55);
    struct Case {
        const char* name;
        int bookId;
        std::string data;
        bool succeeds;
        qint64 times;
    };
    // The first three replies hold no usable time, so the job fails and the book keeps its 20. For
    // book 77 the job succeeds and stores the recent list, but no shelf book takes the 300. The
    // case that changes the time has to stay last, as the others expect 20.
    for (const Case& c : {Case{"null data", 2, "null", false, 20}, Case{"no data", 2, "", false, 20},
                          Case{"not a number", 2, R"("soon")", false, 20},
                          Case{"not on this shelf", 77, "300", true, 20}, Case{"read", 2, "400", true, 400}}) {
        SCOPED_TRACE(c.name);
        reply("/api/book/v1/saveLatestReadBook", c.data);
        // Reset for each case, so that "0" afterwards proves a failed job stored nothing.
        settings->saveRecentRead(QStringLiteral("0"));
        QList<FileEntity*> recent{read, first};
        bool succeeded = false, failed = false;
        QString message;
        auto* job = new BookSaveRecentReadService(UserService::USER, c.bookId, &recent, settings.get());
        QObject::connect(job, &BookSaveRecentReadService::success, &receiver, [&](int) { succeeded = true; });
        QObject::connect(job, &BookSaveRecentReadService::fail, &receiver, [&](QString text) {
            failed = true;
            message = text;
        });
        runUntil(job, [&] { return succeeded || failed; });
        EXPECT_EQ(succeeded, c.succeeds);
        if (!c.succeeds) {
            EXPECT_EQ(message, QStringLiteral("Data parse error !!"));
        }
        EXPECT_EQ(read->times, c.times);
        EXPECT_EQ(settings->getRecentRead(), QString::fromLatin1(c.succeeds ? "2;1" : "0"));
        // Only the book sync moves its mark.
        EXPECT_EQ(settings->getBookLastTimesByUserId(), 55);
    }
    // Book 2 was added after book 1 and now stands before it: its new time 400 beats 10, in the
    // group and in the table.
    EXPECT_EQ(ids(FileUIService::FileEBookCategoryGroupMap->value(5)), (QList<int>{2, 1}));
    Owned<FileEntity> stored{rows(userId)};
    EXPECT_EQ(stored.items.first()->bookId, 2);
    EXPECT_EQ(stored.items.first()->times, 400);
}

TEST_F(BookJobsTest, LocalDeleteTable) {
    struct Case {
        const char* name;
        int isUpLoad;
        int isDownLoad;
        bool serverFails;
        bool finished;
        bool fileStays;
        bool rowStays;
        bool onShelf;
    };
    // The two flags decide what goes. With isDownLoad 0 and isUpLoad 1 even a file on disk stays.
    // A book that is also in the cloud loses its file and keeps its row. With isUpLoad 0 and
    // isDownLoad 1 file, row and shelf entry all go, unless the server refuses: then all three
    // stay.
    for (const Case& c : {Case{"cloud only", 1, 0, false, true, true, true, true},
                          Case{"cloud and here", 1, 1, false, true, false, true, true},
                          Case{"neither", 0, 0, false, true, false, true, true},
                          Case{"here only", 0, 1, false, true, false, false, false},
                          Case{"here only, server refuses", 0, 1, true, false, true, true, true}}) {
        SCOPED_TRACE(c.name);
        server->clearFaults();
        if (c.serverFails) server->scriptFault("/api/book/v1/del", standin::Fault::status(300, "删除失败"));
        // Each case starts with a file on disk. The flags are set afterwards and written to the
        // table, so that entity and row agree before the job runs.
        FileEntity* entity = serverBook(c.name, true);
        entity->isUpLoad = c.isUpLoad;
        entity->isDownLoad = c.isDownLoad;
        FileEntityService::updateBook(entity);
        bool finished = false, failed = false;
        QString message;
        auto* job = new BookDeleteLocalService(UserService::USER, entity, &pool);
        QObject::connect(job, &BookDeleteLocalService::deleteLocalBookFinish, &receiver, [&](FileEntity* e) {
            finished = e == entity;
        });
        QObject::connect(job, &BookDeleteLocalService::deleteLocalBookFail, &receiver, [&](FileEntity*, QString text) {
            failed = true;
            message = text;
        });
        runUntil(job, [&] { return finished || failed; });
        EXPECT_EQ(finished, c.finished);
        if (c.serverFails) {
            EXPECT_EQ(message, QStringLiteral("删除失败"));
        }
        EXPECT_EQ(fileExists(entity), c.fileStays);
        // -1 is neither of the flag's values, so a row that was not found cannot pass for one with
        // 0.
        int isDownLoad = -1;
        EXPECT_EQ(rowExists(entity, &isDownLoad), c.rowStays);
        // The refused case is left out: it began with isDownLoad 1 and its file is still there.
        if (c.rowStays && !c.serverFails) {
            EXPECT_EQ(isDownLoad, 0);
        }
        EXPECT_EQ(FileUIService::FileEBookMap->contains(entity->bookId), c.onShelf);
        // Comes last because the checks above read the entity. One that is still on the shelf must
        // not be deleted here, as the caches point to it.
        if (!c.onShelf) delete entity;
    }
}

TEST_F(BookJobsTest, ServerDeleteTakesTheFiguresAndKeepsSharedFiles) {
    FileEntity* entity = serverBook("shared", true);
    // The guest holds the same library file.
    auto guestCopy = book(QStringLiteral("-1"), -11, QStringLiteral("shared"), 1);
    // The same path in another user's row is what must keep the file on disk when the first user's
    // book is deleted.
    guestCopy->bookPath = entity->bookPath;
    BookDatabase().saveBookByUserId(guestCopy.get(), QStringLiteral("-1"));
    FileEntity* outside = serverBook("outside", false);
    // Named after the library folder: test programs running side by side share its parent.
    const QString victimName = QFileInfo(library.path()).fileName() + QStringLiteral("-victim.epub");
    outside->bookPath = QStringLiteral("../../") + victimName;
    QFile victim(library.path() + QStringLiteral("/../") + victimName);
    ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
    victim.close();

    for (FileEntity* target : {entity, outside}) {
        bool finished = false;
        auto* job = new BookDeleteService(UserService::USER, target);
        QObject::connect(job, &BookDeleteService::deleteBookFinish, &receiver, [&](FileEntity* e) {
            // The receivers still use the entity.
            finished = e == target && !e->bookName.isEmpty();
        });
        runUntil(job, [&] { return finished; });
        EXPECT_FALSE(rowExists(target));
        EXPECT_FALSE(FileUIService::FileEBookMap->contains(target->bookId));
    }
    // The sum below would also hold for three zeros, so the total has to be above zero as well.
    EXPECT_GT(UserService::USER->totalSize, 0);
    EXPECT_EQ(UserService::USER->totalSize, UserService::USER->freeSize + UserService::USER->usedSize);
    EXPECT_TRUE(fileExists(entity));
    EXPECT_TRUE(victim.exists());
    victim.remove();
    // Both are off the shelf by now, and the finish signal left them alive, so the test frees
    // them.
    delete entity;
    delete outside;

    // 900 without the figures fails and keeps everything.
    FileEntity* kept = serverBook("kept", true);
    server->scriptFault("/api/book/v1/del", standin::Fault::noData());
    bool failed = false;
    auto* job = new BookDeleteService(UserService::USER, kept);
    QObject::connect(job, &BookDeleteService::deleteBookFail, &receiver, [&](FileEntity*, QString) { failed = true; });
    runUntil(job, [&] { return failed; });
    EXPECT_TRUE(rowExists(kept));
    EXPECT_TRUE(fileExists(kept));
    EXPECT_TRUE(FileUIService::FileEBookMap->contains(kept->bookId));
}

TEST_F(BookJobsTest, RenameStoresTheServersNameAndLeavesTheMark) {
    FileEntity* entity = serverBook("old", false);
    settings->saveBookLastTimesByUserId(5);
    reply("/api/book/v1/edit", R"({"bookName":"服务器的名字","updateDate":900})");
    // The typed name is what the job sends. The reply holds another one, and that must end up in
    // the entity and in the table.
    entity->bookName = QStringLiteral("typed");
    bool finished = false;
    auto* job = new BookEditService(token, entity, settings.get());
    QObject::connect(job, &BookEditService::finish, &receiver, [&] { finished = true; });
    runUntil(job, [&] { return finished; });
    EXPECT_EQ(entity->bookName, QStringLiteral("服务器的名字"));
    EXPECT_EQ(entity->times, 900);
    Owned<FileEntity> stored{rows(userId)};
    EXPECT_EQ(stored.items.first()->bookName, QStringLiteral("服务器的名字"));
    // The edit's time 900 goes to the book alone. Were the mark moved there too, the next book
    // sync could pass over changes made between 5 and 900.
    EXPECT_EQ(settings->getBookLastTimesByUserId(), 5);

    // A reply without data and a refusal with status 300 must both end in the fail signal.
    for (const standin::Fault& fault : {standin::Fault::noData(), standin::Fault::status(300, "名字不对")}) {
        server->scriptFault("/api/book/v1/edit", fault);
        bool failed = false;
        auto* refused = new BookEditService(token, entity, settings.get());
        QObject::connect(refused, &BookEditService::fail, &receiver, [&](QString) { failed = true; });
        runUntil(refused, [&] { return failed; });
    }
}

TEST_F(BookJobsTest, MoveReportsTheFormerCategory) {
    FileEntity* entity = serverBook("moved", false);
    const int target = static_cast<int>(server->createCategory(user.uid, "新类"));
    for (const bool fails : {true, false}) {
        SCOPED_TRACE(fails);
        server->clearFaults();
        if (fails) server->scriptFault("/api/book/v1/changeCategory", standin::Fault::status(300, "移动失败"));
        // The entity has its new category before the job starts, so the job cannot read the old
        // one from it. The 1 passed below is the category serverBook gave the book, and finish
        // hands it back.
        entity->categoryId = target;
        int former = 0;
        QString message;
        bool done = false;
        auto* job = new BookCategoryService(UserService::USER, entity, 1);
        QObject::connect(job, &BookCategoryService::finish, &receiver, [&](FileEntity*, int id) {
            former = id;
            done = true;
        });
        QObject::connect(job, &BookCategoryService::fail, &receiver, [&](FileEntity* e, QString text) {
            message = text;
            done = e == entity;
        });
        runUntil(job, [&] { return done; });
        // former keeps its initial 0 when the move fails, which shows that finish was not emitted.
        EXPECT_EQ(former, fails ? 0 : 1);
        EXPECT_EQ(message, fails ? QStringLiteral("移动失败") : QString());
        // The local move stays either way.
        EXPECT_EQ(entity->categoryId, target);
    }
}

// A job emits its signals from the request's thread; their receivers on the UI
// thread may still use it, so it is deleted after them, on its own thread.
TEST_F(BookJobsTest, AJobOutlivesTheSignalsItSentAndGoesOnItsOwnThread) {
    FileEntity* entity = serverBook("kept", false);
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails);
        server->clearFaults();
        if (fails) server->scriptFault("/api/book/v1/edit", standin::Fault::status(300, "名字不对"));
        else reply("/api/book/v1/edit", R"({"bookName":"kept","updateDate":7})");
        auto* job = new BookEditService(token, entity, settings.get());
        // Turns null when the job is destroyed, so it can be asked about the job without touching
        // freed memory.
        QPointer<BookEditService> guard(job);
        bool reported = false;
        bool aliveInSlot = false;
        const auto report = [&] {
            reported = true;
            aliveInSlot = !guard.isNull();
        };
        QObject::connect(job, &BookEditService::finish, &receiver, report);
        QObject::connect(job, &BookEditService::fail, &receiver, report);
        QThread* deletedOn = nullptr;
        // Connected without a receiver, so the lambda runs directly in the thread that destroys
        // the job. With receiver as context it would run on that object's thread and prove
        // nothing.
        QObject::connect(job, &QObject::destroyed, [&] { deletedOn = QThread::currentThread(); });
        runUntil(job, [&] { return reported; });
        EXPECT_TRUE(aliveInSlot);
        // The deletion comes after the slot, so it needs a wait of its own. It also has to be over
        // before this turn ends, because the lambda above writes to a local variable.
        ASSERT_TRUE(waitFor([&] { return guard.isNull(); }));
        EXPECT_EQ(deletedOn, QThread::currentThread());
    }
}
