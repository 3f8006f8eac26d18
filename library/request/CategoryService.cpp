/*
 * Joins the local and the server side of categories. The static methods pass straight through to a
 * CategoryDatabase made for the single call, so no state is kept between calls. The request
 * builders turn a category into form fields plus a token header and hand both to the inherited
 * post, leaving the reply to the listener. The two sides do not call each other: the jobs write
 * the table themselves once the server has agreed.
 */
#include "library/request/CategoryService.h"

#include "app/foundation/record/Category.h"
#include "library/db/CategoryDatabase.h"

// The loader hands out plain QObject pointers; the cast is unchecked and relies on each row being
// a Category. Entries already in the list stay.
void CategoryService::loadCategoryByUserId(const QString& userId, QList<Category*>* list) {
    QList<QObject*> rows;
    CategoryDatabase().loadByUserId(userId, &rows);
    for (QObject* row : qAsConst(rows)) list->append(static_cast<Category*>(row));
}

bool CategoryService::saveCategory(Category* category) { return CategoryDatabase().saveCategory(category); }

bool CategoryService::deleteCategory(Category* category) { return CategoryDatabase().deleteCategory(category); }

bool CategoryService::updateCategory(Category* category) { return CategoryDatabase().updateCategory(category); }

// Two objects are needed because the change may touch the id itself: stored still finds the row
// while changed brings the new values.
bool CategoryService::updateCategory(Category* stored, Category* changed) {
    return CategoryDatabase().updateCategory(stored, changed);
}

// The new category has no id to send yet; CategorySaveService reads it from the reply.
void CategoryService::saveCategoryToServer(Category* category, BusinessResultListener* listener) {
    post(QStringLiteral("/api/category/v1/add"), tokenHeader(category->userToken),
         new Fields{{QStringLiteral("categoryName"), category->categoryName},
                    {QStringLiteral("parentId"), QString::number(category->parentId)}},
         listener);
}

// The parent is not sent, so this request renames a category but does not move it.
void CategoryService::modifyCategoryToServer(Category* category, BusinessResultListener* listener) {
    post(QStringLiteral("/api/category/v1/edit"), tokenHeader(category->userToken),
         new Fields{{QStringLiteral("categoryName"), category->categoryName},
                    {QStringLiteral("categoryId"), QString::number(category->categoryId)}},
         listener);
}

// The id travels under the general key "data": category 12 is sent as data=12.
void CategoryService::deleteCategoryToServer(Category* category, BusinessResultListener* listener) {
    post(QStringLiteral("/api/category/v1/del"), tokenHeader(category->userToken),
         new Fields{{QStringLiteral("data"), QString::number(category->categoryId)}}, listener);
}

void CategoryService::syncCategoryToServer(QString token, long long lastSyncDate, int syncType,
                                           BusinessResultListener* listener) {
    post(QStringLiteral("/api/category/v1/sync"), tokenHeader(token),
         new Fields{{QStringLiteral("lastSyncDate"), QString::number(lastSyncDate)},
                    {QStringLiteral("syncType"), QString::number(syncType)}},
         listener);
}
