/*
 * Moves a user's categories, items and tasks from the tables into the caches in two stages:
 * loadUserData builds a detached set, and install puts it in place of what the caches held. Each
 * list of the set is emptied once a cache has taken its objects. The init and clear methods run
 * single steps of this directly on the caches.
 */
#include "library/cache/DataService.h"

#include "app/foundation/record/Category.h"
#include "app/foundation/record/FileEntity.h"
#include "library/cache/CategoryUIService.h"
#include "library/cache/FileUIService.h"
#include "library/cache/LibraryData.h"
#include "library/cache/UiThread.h"
#include "library/db/BookDatabase.h"
#include "library/db/BookTask.h"
#include "library/db/BookTaskDatabase.h"
#include "library/request/CategoryService.h"

#include <QCoreApplication>

std::unique_ptr<LibraryData> DataService::loadUserData(const QString& userId) {
    auto data = std::make_unique<LibraryData>();
    CategoryService::loadCategoryByUserId(userId, &data->categories);

    QList<QObject*> rows;
    BookDatabase().loadByUserId(userId, &rows);
    for (QObject* row : qAsConst(rows)) data->books.append(static_cast<FileEntity*>(row));

    // The pointer frees the list alone; the tasks in it pass to the set.
    std::unique_ptr<QList<QObject*>> tasks(BookTaskDatabase().loadByUserId(userId));
    for (QObject* row : qAsConst(*tasks)) data->tasks.append(static_cast<BookTask*>(row));

    // Qt lets a QObject be pushed to another thread only from the thread it lives in, so this
    // happens here and not in install.
    if (const QCoreApplication* app = QCoreApplication::instance()) data->moveToThread(app->thread());
    return data;
}

void DataService::install(std::unique_ptr<LibraryData> data) {
    if (!data || !UiThread::check("DataService::install")) return;
    // The add calls below append to what is there, so the former content has to go first.
    clearBook();
    clearCategory();
    FileUIService::clearBookTasks();
    // The caches take the objects over one list at a time.
    CategoryUIService::addLoadedCategories(data->categories);
    // From here on the cache owns these objects, so the set must not name them any longer.
    data->categories.clear();
    FileUIService::addLoadedBooks(data->books);
    data->books.clear();
    FileUIService::addLoadedTasks(data->tasks);
    data->tasks.clear();
    addBookFalseBookEntity();
}

void DataService::initCategory(const QString& userId) {
    if (!UiThread::check("DataService::initCategory")) return;
    QList<Category*> categories;
    CategoryService::loadCategoryByUserId(userId, &categories);
    CategoryUIService::addLoadedCategories(categories);
}

void DataService::initBookByUserId(const QString& userId) { FileUIService::loadBookByUserId(userId); }

void DataService::initBookTask(const QString& userId) { FileUIService::loadBookTask(userId); }

void DataService::addBookFalseBookEntity() {
    if (!UiThread::check("DataService::addBookFalseBookEntity")) return;
    // Walks the categories, not the groups, so a category without books gets a group too. Each
    // call appends another tile, so it runs once per fill.
    for (auto it = CategoryUIService::CategoryMap->cbegin(); it != CategoryUIService::CategoryMap->cend(); ++it) {
        QList<FileEntity*>*& group = (*FileUIService::FileEBookCategoryGroupMap)[it.key()];
        if (group == nullptr) group = new QList<FileEntity*>();
        auto* placeholder = new FileEntity();
        placeholder->bookId = FileUIService::PlaceholderBookId;
        group->append(placeholder);
    }
}

void DataService::clearBook() { FileUIService::clearUserBooks(); }

void DataService::clearCategory() { CategoryUIService::clear(); }
