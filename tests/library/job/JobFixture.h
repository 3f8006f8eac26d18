#pragma once

#include "account/config/UserConfigService.h"
#include "account/user/UserService.h"
#include "app/foundation/record/User.h"
#include "library/cache/CategoryUIService.h"
#include "tests/library/request/RequestFixture.h"

#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThreadPool>

#include <functional>
#include <memory>

// A library fixture with the stand-in's user signed in, the user's settings,
// and a pool on which the jobs start as their starters start them.
class JobFixture : public RequestFixture {
protected:
    QString userId;
    std::unique_ptr<UserConfigService> settings;
    QThreadPool pool;
    // Context of the test's signal connections: queued on this thread.
    QObject receiver;

    void SetUp() override {
        RequestFixture::SetUp();
        User signedIn;
        signedIn.userId = QString::number(user.uid);
        signedIn.userToken = token;
        UserService::setUser(&signedIn);
        userId = signedIn.userId;
        settings = std::make_unique<UserConfigService>();
        settings->init(userId);
    }
    void TearDown() override {
        pool.waitForDone();
        settings.reset();
        UserService::resetUser();
        Category::SystemDefaultCategoryId = -1;
        RequestFixture::TearDown();
    }

    // The path answers 900 with this "data" (raw JSON; empty: none) and the
    // extra members, until cleared.
    void reply(const std::string& path, const std::string& data, const std::string& extra = {}) {
        std::string body = R"({"statusCode":900,"msg":"成功")";
        if (!data.empty()) body += R"(,"data":)" + data;
        server->scriptFault(path, standin::Fault::body(body + extra + "}"));
    }

    // Starts the job, then runs this thread's events until done() holds.
    void runUntil(QRunnable* job, const std::function<bool()>& done) {
        pool.start(job);
        ASSERT_TRUE(waitFor(done));
        // Work handed to this thread before the signal has run; let the rest settle.
        QCoreApplication::processEvents();
    }

    // Runs SQL on the test's database file, outside the library's connections.
    void sql(const QString& statement) {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("job-test"));
            db.setDatabaseName(database.path());
            ASSERT_TRUE(db.open());
            QSqlQuery query(db);
            ASSERT_TRUE(query.exec(statement)) << statement.toStdString();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("job-test"));
    }

    // A cached category with its row.
    Category* cacheCategory(int id, int parentId, const QString& name) {
        Category* entry = category(userId, id, parentId, name).release();
        CategoryDatabase().saveCategory(entry);
        CategoryUIService::addLoadedCategories({entry});
        return entry;
    }
    // A shelf item of the user in the caches and its row.
    FileEntity* cacheBook(int bookId, const QString& name, int categoryId, qint64 times = 1) {
        FileEntity* entity = book(userId, bookId, name, times, categoryId).release();
        BookDatabase().saveBookByUserId(entity, userId);
        FileUIService::addToCache(entity, false);
        return entity;
    }
    static QList<int> ids(const QList<FileEntity*>* list) {
        QList<int> result;
        if (list != nullptr)
            for (const FileEntity* entity : *list) result.append(entity->bookId);
        return result;
    }
    static QList<int> ids(const QList<Category*>* list) {
        QList<int> result;
        if (list != nullptr)
            for (const Category* entry : *list) result.append(entry->categoryId);
        return result;
    }
};
