#pragma once

#include "library/request/LibraryRequestService.h"

#include <QList>
#include <QString>

class Category;

// The local category operations over the `Category` table (any thread) and
// the builders of the four category requests to the API server. A builder
// returns at once; the listener receives the reply on a request-pool thread
// and is deleted after it.
class CategoryService : public LibraryRequestService {
    Q_OBJECT
public:
    // The user's categories, appended to the list in table order; the caller owns them.
    static void loadCategoryByUserId(const QString& userId, QList<Category*>* list);
    // Stores the row of (userId, categoryId), over a stored one; true when written.
    static bool saveCategory(Category* category);
    static bool deleteCategory(Category* category);
    // Writes name and times; the parent stays.
    static bool updateCategory(Category* category);
    // Writes changed's parent, id, name and times into stored's row.
    static bool updateCategory(Category* stored, Category* changed);

    // "/api/category/v1/add" with the category's token: "categoryName", "parentId".
    void saveCategoryToServer(Category* category, BusinessResultListener* listener);
    // "/api/category/v1/edit" with the category's token: "categoryName", "categoryId".
    void modifyCategoryToServer(Category* category, BusinessResultListener* listener);
    // "/api/category/v1/del" with the category's token: "data" = categoryId.
    void deleteCategoryToServer(Category* category, BusinessResultListener* listener);
    // "/api/category/v1/sync": "lastSyncDate", "syncType".
    void syncCategoryToServer(QString token, long long lastSyncDate, int syncType, BusinessResultListener* listener);
};
