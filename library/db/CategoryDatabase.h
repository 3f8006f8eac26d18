#pragma once

#include "app/foundation/db/AbstractDataBase.h"

class Category;

// The `Category` table: the categories of every user who signed in here.
// userToken and isDel are not stored. Rows are unique per (userId,
// categoryId): a save of a known pair overwrites it. Each operation runs on a
// connection of its own, so any thread may call it.
class CategoryDatabase : public AbstractDataBase {
    Q_OBJECT
public:
    explicit CategoryDatabase(QObject* parent = nullptr);

    // Creates the table and its unique index; a table of an older version that
    // holds several rows of one (userId, categoryId) keeps the newest of them.
    bool createTable() override;
    // A new Category from the current row of a load; the caller owns it.
    QObject* createObject(QSqlQuery query) override;

    // The user's categories in table order, appended to the list.
    void loadByUserId(const QString& userId, QList<QObject*>* list);
    // Stores the category as the row of (its userId, categoryId); true when written.
    bool saveCategory(Category* category);
    // Every category in one transaction on one connection: all or (false) none.
    bool saveCategories(const QList<Category*>& categories);
    // One sync's changes in one transaction: the saved rows written (over
    // stored ones), then the removed ones deleted; all or (false) none.
    bool applyChanges(const QList<Category*>& saved, const QList<Category*>& removed);
    bool deleteCategory(Category* category);
    // Writes name and times of the row of (userId, categoryId).
    bool updateCategory(Category* category);
    // Writes parentId, categoryId, name and times of changed into the row of
    // stored's (userId, categoryId).
    bool updateCategory(Category* stored, Category* changed);
};
