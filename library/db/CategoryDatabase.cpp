#include "library/db/CategoryDatabase.h"

#include "app/foundation/db/DatabaseConnection.h"
#include "app/foundation/record/Category.h"
#include "library/db/UniqueRowsMigration.h"

#include <QSqlQuery>
#include <QVariant>

namespace {
bool execWith(QSqlQuery* query, const QString& statement, const QVariantList& values) {
    query->prepare(statement);
    for (int i = 0; i < values.size(); ++i) query->bindValue(i, values[i]);
    return query->exec();
}
}  // namespace

CategoryDatabase::CategoryDatabase(QObject* parent) : AbstractDataBase(parent) {}

void CategoryDatabase::createTable() {
    {
        DatabaseConnection connection(this, QStringLiteral("CategoryDatabase_createTable"));
        QSqlQuery query(connection.database());
        query.exec(QStringLiteral("create table IF NOT EXISTS Category (userId TEXT, parentId INTEGER, "
                                  "categoryId INTEGER, categoryName TEXT, times INTEGER)"));
    }
    UniqueRowsMigration::apply(
        this, QStringLiteral("CategoryDatabase_createTable"), QStringLiteral("Category_userId_categoryId"),
        QStringLiteral("delete from Category where exists (select 1 from Category as newer where newer.userId is "
                       "Category.userId and newer.categoryId is Category.categoryId and (ifnull(newer.times, 0) > "
                       "ifnull(Category.times, 0) or (ifnull(newer.times, 0) = ifnull(Category.times, 0) and "
                       "newer.rowid > Category.rowid)))"),
        QStringLiteral("create unique index if not exists Category_userId_categoryId on Category(userId, categoryId)"));
}

QObject* CategoryDatabase::createObject(QSqlQuery query) {
    auto* category = new Category();
    category->userId = query.value(0).toString();
    category->parentId = query.value(1).toInt();
    category->categoryId = query.value(2).toInt();
    category->categoryName = query.value(3).toString();
    category->times = query.value(4).toLongLong();
    return category;
}

void CategoryDatabase::loadByUserId(const QString& userId, QList<QObject*>* list) {
    DatabaseConnection connection(this, QStringLiteral("CategoryDatabase_loadByUserId"));
    QSqlQuery query(connection.database());
    query.prepare(QStringLiteral("select userId, parentId, categoryId, categoryName, times from Category where userId = ?"));
    query.bindValue(0, userId);
    load(&query, list);
}

void CategoryDatabase::prepareSave(QSqlQuery* query) {
    query->prepare(QStringLiteral(
        "insert into Category(userId, parentId, categoryId, categoryName, times)  values(?, ?, ?, ?, ?) "
        "on conflict(userId, categoryId) do update set parentId = excluded.parentId, "
        "categoryName = excluded.categoryName, times = excluded.times"));
}

void CategoryDatabase::bindSave(QSqlQuery* query, Category* category) {
    const QVariantList values{category->userId, category->parentId, category->categoryId, category->categoryName,
                              category->times};
    for (int i = 0; i < values.size(); ++i) query->bindValue(i, values[i]);
}

bool CategoryDatabase::saveCategory(Category* category) {
    DatabaseConnection connection(this, QStringLiteral("CategoryDatabase_saveCategory"));
    QSqlQuery query(connection.database());
    prepareSave(&query);
    bindSave(&query, category);
    return query.exec();
}

bool CategoryDatabase::saveCategories(const QList<Category*>& categories) {
    DatabaseConnection connection(this, QStringLiteral("CategoryDatabase_saveCategories"));
    QSqlQuery control(connection.database());
    if (!control.exec(QStringLiteral("BEGIN IMMEDIATE"))) return false;
    QSqlQuery query(connection.database());
    prepareSave(&query);
    bool written = true;
    for (Category* category : categories) {
        bindSave(&query, category);
        if (!(written = query.exec())) break;
    }
    if (written && control.exec(QStringLiteral("COMMIT"))) return true;
    control.exec(QStringLiteral("ROLLBACK"));
    return false;
}

bool CategoryDatabase::deleteCategory(Category* category) {
    DatabaseConnection connection(this, QStringLiteral("CategoryDatabase_deleteCategory"));
    QSqlQuery query(connection.database());
    return execWith(&query, QStringLiteral("delete from Category where categoryId = ? and userId = ?"),
                    {category->categoryId, category->userId});
}

bool CategoryDatabase::updateCategory(Category* category) {
    DatabaseConnection connection(this, QStringLiteral("CategoryDatabase_updateCategory"));
    QSqlQuery query(connection.database());
    return execWith(&query,
                    QStringLiteral("update Category set categoryName = ?, times = ? where userId = ? and categoryId = ?"),
                    {category->categoryName, category->times, category->userId, category->categoryId});
}

bool CategoryDatabase::updateCategory(Category* stored, Category* changed) {
    DatabaseConnection connection(this, QStringLiteral("CategoryDatabase_updateCategory_2"));
    QSqlQuery query(connection.database());
    return execWith(&query,
                    QStringLiteral("update Category set parentId = ?, categoryId = ?, categoryName = ?, times = ? "
                                   "where userId = ? and categoryId = ?"),
                    {changed->parentId, changed->categoryId, changed->categoryName, changed->times, stored->userId,
                     stored->categoryId});
}
