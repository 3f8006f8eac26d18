/*
 * Gives the library tests a disposable database, folder tree and set of caches. Setup points the
 * global application paths at a temporary folder, creates the tables and empties the caches;
 * teardown empties them again and puts the old paths back. The helpers build records in memory,
 * which reach the database or the caches only when a test puts them there.
 */
#pragma once

#include "app/foundation/config/AppPaths.h"
#include "app/foundation/record/Category.h"
#include "app/foundation/record/FileEntity.h"
#include "library/cache/DataService.h"
#include "library/cache/FileUIService.h"
#include "library/db/BookDatabase.h"
#include "library/db/BookTaskDatabase.h"
#include "library/db/CategoryDatabase.h"
#include "tests/support/qt/TestDatabase.h"

#include <QDir>
#include <QList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// A fresh database file with the three library tables and a library folder
// ("reader/bp/" and "reader/btp/" below it) for each test; the caches are
// emptied before and after.
class LibraryFixture : public ::testing::Test {
protected:
    TestDatabase database;
    QTemporaryDir library;
    // These initialisers run when the fixture is constructed, before SetUp changes the paths, so
    // they hold the values TearDown has to restore.
    QString previousBase = AppPaths::basePath();
    QString previousFiles = AppPaths::filePath();
    QString previousThumbnails = AppPaths::thumbnailPath();

    void SetUp() override {
        AppPaths::setBasePath(library.path() + QLatin1Char('/'));
        AppPaths::setFilePath(QStringLiteral("reader/bp/"));
        AppPaths::setThumbnailPath(QStringLiteral("reader/btp/"));
        QDir(library.path()).mkpath(QStringLiteral("reader/bp"));
        QDir(library.path()).mkpath(QStringLiteral("reader/btp"));
        BookDatabase().init();
        CategoryDatabase().init();
        BookTaskDatabase().init();
        emptyCaches();
    }
    void TearDown() override {
        emptyCaches();
        AppPaths::setBasePath(previousBase);
        AppPaths::setFilePath(previousFiles);
        AppPaths::setThumbnailPath(previousThumbnails);
    }
    // The caches are static and outlive a test, so whatever one test leaves would show up in the
    // next.
    static void emptyCaches() {
        FileUIService::clear();
        DataService::clearCategory();
        FileUIService::clearBookTasks();
    }

    // The caller owns the result. Fields not passed keep the defaults of FileEntity, so a test
    // sets its path, type or md5 name itself.
    static std::unique_ptr<FileEntity> book(const QString& userId, int bookId, const QString& name, qint64 times,
                                            int categoryId = 1) {
        auto entity = std::make_unique<FileEntity>();
        entity->userId = userId;
        entity->bookId = bookId;
        entity->bookName = name;
        entity->times = times;
        entity->categoryId = categoryId;
        return entity;
    }
    static std::unique_ptr<Category> category(const QString& userId, int id, int parentId, const QString& name,
                                              qint64 times = 0) {
        auto entry = std::make_unique<Category>();
        entry->userId = userId;
        entry->categoryId = id;
        entry->parentId = parentId;
        entry->categoryName = name;
        entry->times = times;
        return entry;
    }
    // The user's rows as loaded, owned by the caller.
    static QList<FileEntity*> rows(const QString& userId) {
        QList<QObject*> loaded;
        BookDatabase().loadByUserId(userId, &loaded);
        QList<FileEntity*> entities;
        // The loader fills a list of QObject; the unchecked cast relies on each row being a
        // FileEntity.
        for (QObject* row : loaded) entities.append(static_cast<FileEntity*>(row));
        return entities;
    }
};

// Frees the objects of a list when it goes out of scope.
template <typename T>
struct Owned {
    QList<T*> items;
    // An Owned must not be copied, since both copies would delete the same items.
    ~Owned() { qDeleteAll(items); }
};
