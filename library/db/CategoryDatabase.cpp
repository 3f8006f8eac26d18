/*
 * Stores categories as rows of the Category table, one per (userId, categoryId). Single changes go
 * through exec under a connection name of their own; lists go through applyChanges, which hands
 * the saves and deletes to one TransactionWriter call. createTable has to succeed first, because
 * kSave relies on the unique index it makes. Writes take the user from the category itself, so
 * userId must be set beforehand.
 */
#include "library/db/CategoryDatabase.h"

#include "app/foundation/record/Category.h"
#include "library/db/TransactionWriter.h"
#include "library/db/UniqueRowsMigration.h"

#include <QSqlQuery>
#include <QVariant>

namespace {
// A known pair keeps its row and takes the new parent, name and time; SQLite rejects the conflict
// clause when no unique index covers these two columns.
const QString kSave = QStringLiteral(
    "insert into Category(userId, parentId, categoryId, categoryName, times)  "
    "values(:userId, :parentId, :categoryId, :categoryName, :times) "
    "on conflict(userId, categoryId) do update set parentId = excluded.parentId, "
    "categoryName = excluded.categoryName, times = excluded.times");

const QString kDelete = QStringLiteral("delete from Category where categoryId = :categoryId and userId = :userId");

// The same two placeholders serve a single delete and the rows of applyChanges, so kDelete and
// this map must change together.
QVariantMap deleteValues(const Category* category) {
    return {{QStringLiteral(":categoryId"), category->categoryId}, {QStringLiteral(":userId"), category->userId}};
}

QVariantMap saveValues(const Category* category) {
    return {{QStringLiteral(":userId"), category->userId},
            {QStringLiteral(":parentId"), category->parentId},
            {QStringLiteral(":categoryId"), category->categoryId},
            {QStringLiteral(":categoryName"), category->categoryName},
            {QStringLiteral(":times"), category->times}};
}
}  // namespace

CategoryDatabase::CategoryDatabase(QObject* parent) : AbstractDataBase(parent) {}

bool CategoryDatabase::createTable() {
    const QString connection = QStringLiteral("CategoryDatabase_createTable");
    const bool created = exec(connection, QStringLiteral("create table IF NOT EXISTS Category (userId TEXT, "
                                                         "parentId INTEGER, categoryId INTEGER, categoryName TEXT, "
                                                         "times INTEGER)"));
    // Of several rows for one pair the newest stays, and among equal times the one with the
    // highest rowid: with times 7, 7 and 3 in rowids 1, 2 and 3, row 2 stays. The SQL operator
    // "is", unlike "=", also matches two nulls.
    const bool unique = UniqueRowsMigration::apply(
        this, connection, QStringLiteral("Category_userId_categoryId"),
        QStringLiteral("delete from Category where exists (select 1 from Category as newer where newer.userId is "
                       "Category.userId and newer.categoryId is Category.categoryId and (ifnull(newer.times, 0) > "
                       "ifnull(Category.times, 0) or (ifnull(newer.times, 0) = ifnull(Category.times, 0) and "
                       "newer.rowid > Category.rowid)))"),
        QStringLiteral("create unique index if not exists Category_userId_categoryId on Category(userId, categoryId)"));
    return created && unique;
}

// Columns are read by number, in the order of the select list in loadByUserId.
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
    exec(QStringLiteral("CategoryDatabase_loadByUserId"),
         QStringLiteral("select userId, parentId, categoryId, categoryName, times from Category where userId = :userId"),
         {{QStringLiteral(":userId"), userId}}, [&](const QSqlQuery& row) { list->append(createObject(row)); });
}

bool CategoryDatabase::saveCategory(Category* category) {
    return exec(QStringLiteral("CategoryDatabase_saveCategory"), kSave, saveValues(category));
}

bool CategoryDatabase::saveCategories(const QList<Category*>& categories) {
    return applyChanges(categories, {});
}

bool CategoryDatabase::applyChanges(const QList<Category*>& saved, const QList<Category*>& removed) {
    TransactionWriter::Statement save{kSave, {}};
    // The values are copied into the statement here, so the write itself doesn't touch the
    // category objects.
    for (const Category* category : saved) save.rows.append(saveValues(category));
    TransactionWriter::Statement remove{kDelete, {}};
    for (const Category* category : removed) remove.rows.append(deleteValues(category));
    // Remains false unless the write reports success.
    bool committed = false;
    onConnection(QStringLiteral("CategoryDatabase_saveCategories"),
                 [&](QSqlQuery& query) { committed = TransactionWriter::write(query, {save, remove}); });
    return committed;
}

bool CategoryDatabase::deleteCategory(Category* category) {
    return exec(QStringLiteral("CategoryDatabase_deleteCategory"), kDelete, deleteValues(category));
}

// Leaves parentId alone: a move to another parent needs saveCategory or the overload with two
// arguments.
bool CategoryDatabase::updateCategory(Category* category) {
    return exec(QStringLiteral("CategoryDatabase_updateCategory"),
                QStringLiteral("update Category set categoryName = :categoryName, times = :times "
                               "where userId = :userId and categoryId = :categoryId"),
                {{QStringLiteral(":categoryName"), category->categoryName},
                 {QStringLiteral(":times"), category->times},
                 {QStringLiteral(":userId"), category->userId},
                 {QStringLiteral(":categoryId"), category->categoryId}});
}

// Finds the row by the key of stored and writes the values of changed, which lets a category get a
// new id: with stored id 3 and changed id 8, row 3 becomes row 8. The unique index makes this fail
// if the user already has an 8. Rows with parentId 3 are not touched, and changed->userId is not
// used.
bool CategoryDatabase::updateCategory(Category* stored, Category* changed) {
    return exec(QStringLiteral("CategoryDatabase_updateCategory_2"),
                QStringLiteral("update Category set parentId = :parentId, categoryId = :categoryId, "
                               "categoryName = :categoryName, times = :times "
                               "where userId = :storedUserId and categoryId = :storedCategoryId"),
                {{QStringLiteral(":parentId"), changed->parentId},
                 {QStringLiteral(":categoryId"), changed->categoryId},
                 {QStringLiteral(":categoryName"), changed->categoryName},
                 {QStringLiteral(":times"), changed->times},
                 {QStringLiteral(":storedUserId"), stored->userId},
                 {QStringLiteral(":storedCategoryId"), stored->categoryId}});
}
