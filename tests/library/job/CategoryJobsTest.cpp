#include "library/job/CategoryDeleteService.h"
#include "library/job/CategoryModifyService.h"
#include "library/job/CategorySaveService.h"
#include "library/job/CategorySyncService.h"
#include "library/request/CategoryService.h"
#include "tests/library/job/JobFixture.h"

#include <QPointer>
#include <QVariant>

namespace {

// What a category job reported.
struct Report {
    // Two flags, so that a job which reports nothing in time is told apart from one that failed:
    // it leaves both false.
    bool finished = false;
    bool failed = false;
    QString message;
    Category* category = nullptr;
    bool done() const { return finished || failed; }
};

}  // namespace

class CategoryJobsTest : public JobFixture {
protected:
    // The lambdas write to the local report without a lock. That works because receiver lives on
    // the test's thread, so they run inside runUntil's wait, on the thread that reads the report.
    Report sync() {
        Report report;
        auto* job = new CategorySyncService(settings.get());
        QObject::connect(job, &CategorySyncService::syncCategoryFinish, &receiver, [&] { report.finished = true; });
        QObject::connect(job, &CategorySyncService::syncCategoryFail, &receiver, [&](int, QString message) {
            report.failed = true;
            report.message = message;
        });
        runUntil(job, [&] { return report.done(); });
        return report;
    }
    // Reads the table, not the cache, and sorts so that callers can compare with ascending lists
    // whatever order the rows come in. Owned takes the loaded records; only the ids outlive the
    // call.
    QList<int> storedCategoryIds() {
        QList<Category*> loaded;
        CategoryService::loadCategoryByUserId(userId, &loaded);
        Owned<Category> owned{loaded};
        QList<int> result;
        for (const Category* entry : loaded) result.append(entry->categoryId);
        std::sort(result.begin(), result.end());
        return result;
    }
    // Each loaded record is either handed to keep or deleted, so the caller owns just the match.
    // Without a match keep stays as it came in, so pass an empty one to get null for a missing id.
    Category* storedCategory(int id, std::unique_ptr<Category>* keep) {
        QList<Category*> loaded;
        CategoryService::loadCategoryByUserId(userId, &loaded);
        for (Category* entry : loaded) {
            if (entry->categoryId == id)
                keep->reset(entry);
            else
                delete entry;
        }
        return keep->get();
    }
};

// One reply that holds every kind of record the merge knows.
TEST_F(CategoryJobsTest, SyncMergesEveryKindOfRecordIntoTableAndCaches) {
    cacheCategory(10, -1, QStringLiteral("旧名"));
    cacheCategory(11, -1, QStringLiteral("要删"));
    cacheCategory(13, -1, QStringLiteral("其他"));
    // A row without a cache entry: the reply deletes 99, and the row has to go although
    // CategoryMap does not hold it.
    CategoryDatabase().saveCategory(category(userId, 99, -1, QStringLiteral("别处删的")).get());
    DataService::addBookFalseBookEntity();
    FileEntity* orphan = cacheBook(500, QStringLiteral("删类的书"), 11);
    // Items already grouped under a category this shelf does not know yet.
    FileEntity* early = cacheBook(501, QStringLiteral("先到的书"), 12);
    // The new 12 comes before the default category 1, and 10 moves under 13, which the reply
    // itself does not mention. createDate is a number in most records but text in the default one,
    // and the merge has to accept both.
    reply("/api/category/v1/sync",
          R"([{"categoryId":12,"parentId":-1,"categoryName":"新的","createDate":100,"isDel":false},
              {"categoryId":1,"parentId":-1,"categoryName":"默认分类","createDate":"101","isDel":false},
              {"categoryId":10,"parentId":13,"categoryName":"新名","createDate":102,"isDel":false},
              {"categoryId":11,"parentId":-1,"categoryName":"要删","createDate":103,"isDel":true},
              {"categoryId":99,"parentId":-1,"categoryName":"别处删的","createDate":104,"isDel":true}])",
          R"(,"timestamp":5000)");

    const Report report = sync();

    EXPECT_TRUE(report.finished);
    EXPECT_EQ(CategoryUIService::CategoryMap->keys(), (QList<int>{1, 10, 12, 13}));
    // The default category goes first, another new one last; a new parent takes the moved one.
    EXPECT_EQ(ids(CategoryUIService::CategoryGroupMap->value(-1)), (QList<int>{1, 13, 12}));
    EXPECT_EQ(ids(CategoryUIService::CategoryGroupMap->value(13)), (QList<int>{10}));
    EXPECT_EQ(Category::SystemDefaultCategoryId, 1);
    EXPECT_EQ(CategoryUIService::CategoryMap->value(10)->categoryName, QStringLiteral("新名"));
    EXPECT_EQ(CategoryUIService::CategoryMap->value(10)->times, 102);
    // Each new category's group ends with one add tile; items grouped before stay.
    EXPECT_EQ(ids(FileUIService::FileEBookCategoryGroupMap->value(12)), (QList<int>{501, -10}));
    EXPECT_EQ(early->categoryId, 12);
    // The deleted category's books went to the default category, first there.
    EXPECT_EQ(ids(FileUIService::FileEBookCategoryGroupMap->value(1)), (QList<int>{500, -10}));
    EXPECT_EQ(orphan->categoryId, 1);
    EXPECT_FALSE(FileUIService::FileEBookCategoryGroupMap->contains(11));

    // The table held 10, 11, 13 and 99, gained 1 and 12, and lost 11 and 99, which leaves the same
    // ids as in the cache.
    EXPECT_EQ(storedCategoryIds(), (QList<int>{1, 10, 12, 13}));
    std::unique_ptr<Category> moved;
    ASSERT_NE(storedCategory(10, &moved), nullptr);
    EXPECT_EQ(moved->parentId, 13);
    EXPECT_EQ(moved->categoryName, QStringLiteral("新名"));
    EXPECT_EQ(settings->getCategoryLastTimesByUserId(), 5000);
}

// The cases build on each other: the first sets the mark to 7000, a missing and a null timestamp
// then have to leave it there, and the text "8000" moves it on.
TEST_F(CategoryJobsTest, SyncMarkFollowsTheReplysTimestampOnly) {
    struct Case {
        const char* extra;
        long long mark;
    };
    for (const Case& c : {Case{R"(,"timestamp":7000)", 7000}, Case{"", 7000}, Case{R"(,"timestamp":null)", 7000},
                          Case{R"(,"timestamp":"8000")", 8000}}) {
        SCOPED_TRACE(c.extra);
        reply("/api/category/v1/sync", "[]", c.extra);
        EXPECT_TRUE(sync().finished);
        EXPECT_EQ(settings->getCategoryLastTimesByUserId(), c.mark);
        EXPECT_TRUE(CategoryUIService::CategoryMap->isEmpty());
    }
}

TEST_F(CategoryJobsTest, SyncFailuresChangeNothing) {
    cacheCategory(10, -1, QStringLiteral("留着"));
    settings->saveCategoryLastTimesByUserId(42);
    struct Case {
        const char* name;
        standin::Fault fault;
        bool refuseWrites;
    };
    // A valid reply that deletes 10 and adds 20, used while the table refuses deletes. Since 10
    // cannot go, 20 must not be kept either: the merge counts as a whole or not at all.
    const std::string deleting = R"({"statusCode":900,"data":[{"categoryId":10,"parentId":-1,"isDel":true},
        {"categoryId":20,"parentId":-1,"categoryName":"新"}],"timestamp":9000})";
    for (const Case& c : {Case{"not JSON", standin::Fault::nonJson(), false},
                          Case{"no data", standin::Fault::noData(), false},
                          Case{"dropped", standin::Fault::drop(), false},
                          Case{"server failure", standin::Fault::status(500, "服务忙"), false},
                          Case{"table refuses", standin::Fault::body(deleting), true}}) {
        SCOPED_TRACE(c.name);
        server->scriptFault("/api/category/v1/sync", c.fault);
        // A SQLite trigger belongs to the database file, so it also binds the job's connection,
        // although sql() opens one of its own. raise(abort) makes a delete of a Category row fail.
        if (c.refuseWrites)
            sql(QStringLiteral("create trigger refuse before delete on Category begin select raise(abort, 'refused'); end"));
        const Report report = sync();
        if (c.refuseWrites) sql(QStringLiteral("drop trigger refuse"));
        EXPECT_TRUE(report.failed);
        EXPECT_FALSE(report.message.isEmpty());
        EXPECT_EQ(CategoryUIService::CategoryMap->keys(), (QList<int>{10}));
        EXPECT_EQ(storedCategoryIds(), (QList<int>{10}));
        EXPECT_EQ(settings->getCategoryLastTimesByUserId(), 42);
    }
}

TEST_F(CategoryJobsTest, SaveStoresTheServersRecordOrFails) {
    struct Case {
        const char* name;
        std::optional<standin::Fault> fault;
        bool saved;
    };
    const auto record = [](const std::string& members) {
        return standin::Fault::body(R"({"statusCode":900,"msg":"成功","data":{)" + members + "}}");
    };
    const Case cases[] = {
        {"saved", std::nullopt, true},
        {"refused", standin::Fault::status(300, "名称重复"), false},
        {"900 without data", standin::Fault::noData(), false},
        {"record without id", record(R"("parentId":-1,"categoryName":"小说","createDate":5)"), false},
        {"record without name", record(R"("categoryId":77,"parentId":-1,"createDate":5)"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server->clearFaults();
        if (c.fault) server->scriptFault("/api/category/v1/add", *c.fault);
        // The id is a placeholder until the server's record brings the real one. The token is set
        // on the entry because the job is given nothing else to take it from.
        auto created = category(userId, Category::defaultCategoryId, -1, QStringLiteral("小说"));
        created->userToken = token;
        Report report;
        auto* job = new CategorySaveService(created.get());
        QObject::connect(job, &CategorySaveService::categorySaveFinish, &receiver, [&](Category* entry) {
            report.finished = true;
            report.category = entry;
        });
        QObject::connect(job, &CategorySaveService::categorySaveFail, &receiver, [&](QString message) {
            report.failed = true;
            report.message = message;
        });
        runUntil(job, [&] { return report.done(); });
        EXPECT_EQ(report.finished, c.saved);
        if (!c.saved) {
            EXPECT_FALSE(report.message.isEmpty());
            // Neither a row nor the caches took a record that names no category.
            for (const int stray : {0, 77}) {
                // 0 is what a missing id reads as by Qt's default, and 77 is the id in the record
                // that has no name.
                EXPECT_FALSE(storedCategoryIds().contains(stray));
                EXPECT_FALSE(CategoryUIService::CategoryMap->contains(stray));
            }
            EXPECT_EQ(created->categoryName, QStringLiteral("小说"));
            continue;
        }
        // The cache now holds this very object, so the unique_ptr has to let go, or it would free
        // a cached entry at the end of the round.
        Category* entry = created.release();
        EXPECT_EQ(report.category, entry);
        EXPECT_GT(entry->categoryId, 0);
        EXPECT_GT(entry->times, 0);
        EXPECT_EQ(CategoryUIService::CategoryMap->value(entry->categoryId), entry);
        EXPECT_TRUE(CategoryUIService::CategoryGroupMap->value(-1)->contains(entry));
        EXPECT_TRUE(storedCategoryIds().contains(entry->categoryId));
    }
    EXPECT_EQ(CategoryUIService::CategoryMap->size(), 1);
}

TEST_F(CategoryJobsTest, RenameTakesTheServersNameOrKeepsTheOldOne) {
    const int id = static_cast<int>(server->createCategory(user.uid, "旧名"));
    Category* cached = cacheCategory(id, -1, QStringLiteral("旧名"));
    struct Case {
        const char* name;
        std::optional<standin::Fault> fault;
        const char* expected;
    };
    const auto record = [](const std::string& members) {
        return standin::Fault::body(R"({"statusCode":900,"msg":"成功","data":{)" + members + "}}");
    };
    // A record that contradicts the row: for id 7 it would say id 107 and parent 5. Neither value
    // may reach the cache or the table.
    const std::string otherIdAndParent = R"("categoryId":)" + std::to_string(id + 100) + R"(,"parentId":5,)";
    // The cases that keep the old name come first, while it is still 旧名. The two successes follow,
    // first from 旧名 to 别名 and then from 别名 to 新名.
    const Case cases[] = {
        {"refused", standin::Fault::status(300, "名称重复"), "旧名"},
        {"900 without data", standin::Fault::noData(), "旧名"},
        {"record without id", record(R"("parentId":-1,"categoryName":"坏名","createDate":5)"), "旧名"},
        {"record without name", record(otherIdAndParent + R"("createDate":5)"), "旧名"},
        {"record of another id and parent", record(otherIdAndParent + R"("categoryName":"别名","createDate":9)"), "别名"},
        {"renamed", std::nullopt, "新名"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server->clearFaults();
        if (c.fault) server->scriptFault("/api/category/v1/edit", *c.fault);
        // Given up to the job; the test does not free it. cached is a separate object, the one the
        // caches hold.
        auto* edited = category(userId, id, -1, QStringLiteral("新名")).release();
        edited->userToken = token;
        Report report;
        auto* job = new CategoryModifyService(edited, cached);
        QObject::connect(job, &CategoryModifyService::categoryModifyFinish, &receiver, [&](Category* entry) {
            report.finished = true;
            report.category = entry;
        });
        QObject::connect(job, &CategoryModifyService::categoryModifyFail, &receiver, [&](Category* entry, QString) {
            report.failed = true;
            report.category = entry;
        });
        runUntil(job, [&] { return report.done(); });
        // On success and failure alike the job hands back the cached entry, not the edited copy.
        EXPECT_EQ(report.category, cached);
        EXPECT_EQ(cached->categoryName, QString::fromUtf8(c.expected));
        // A rename changes name and times only: the row keeps its id and parent.
        std::unique_ptr<Category> row;
        ASSERT_NE(storedCategory(id, &row), nullptr);
        EXPECT_EQ(row->categoryName, QString::fromUtf8(c.expected));
        EXPECT_EQ(row->parentId, -1);
        EXPECT_EQ(cached->categoryId, id);
        EXPECT_EQ(cached->parentId, -1);
        EXPECT_EQ(storedCategoryIds(), QList<int>{id});
    }
}

TEST_F(CategoryJobsTest, DeleteRemovesTheCategoryOrKeepsIt) {
    const int id = static_cast<int>(server->createCategory(user.uid, "要删"));
    Category* cached = cacheCategory(id, -1, QStringLiteral("要删"));

    // An id that is not cached sends nothing, reports nothing and goes.
    const std::size_t before = server->requestLog().size();
    // QPointer turns null when the job is deleted, so the test can see it go without touching a
    // dangling pointer. The deletion may need this thread's events, hence waitFor once the pool is
    // idle.
    QPointer<CategoryDeleteService> unknown = new CategoryDeleteService(id + 1000);
    pool.start(unknown);
    pool.waitForDone();
    EXPECT_EQ(server->requestLog().size(), before);
    EXPECT_TRUE(waitFor([&] { return unknown.isNull(); }));

    // The failing round goes first because it leaves the category in place for the second. fails
    // is also the expected presence: a refused delete keeps cache entry and row, a successful one
    // removes both.
    for (const bool fails : {true, false}) {
        SCOPED_TRACE(fails);
        server->clearFaults();
        if (fails) server->scriptFault("/api/category/v1/del", standin::Fault::status(300, "不能删除"));
        Report report;
        auto* job = new CategoryDeleteService(id);
        QObject::connect(job, &CategoryDeleteService::categoryDeleteSuccess, &receiver, [&](Category* entry) {
            report.finished = true;
            report.category = entry;
        });
        QObject::connect(job, &CategoryDeleteService::categoryDeleteFail, &receiver, [&](QString message) {
            report.failed = true;
            report.message = message;
        });
        runUntil(job, [&] { return report.done(); });
        EXPECT_EQ(report.failed, fails);
        EXPECT_EQ(CategoryUIService::CategoryMap->contains(id), fails);
        EXPECT_EQ(storedCategoryIds().contains(id), fails);
        if (fails) {
            EXPECT_EQ(report.message, QStringLiteral("不能删除"));
        }
    }
    // The successful delete took the entry out of CategoryMap but left the object alive, so it is
    // freed here. Freed before the rounds, it would leave a dangling pointer in the map.
    delete cached;
}
