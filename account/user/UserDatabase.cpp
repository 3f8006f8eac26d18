#include "account/user/UserDatabase.h"

#include "app/foundation/db/DatabaseConnection.h"
#include "app/foundation/record/User.h"
#include "app/foundation/util/UserOnlyFiles.h"

#include <QDebug>
#include <QFileInfo>
#include <QSqlError>

namespace {

const char kCreate[] =
    "create table IF NOT EXISTS user (userId INTEGER PRIMARY KEY, userToken TEXT, userName TEXT, "
    "nickName TEXT, times INTEGER)";
const char kColumns[] = "select userId, userToken, userName, nickName, times from user ";

// Whether the stored table keys its rows by userId (older versions had no key).
bool isKeyed(QSqlQuery& query) {
    if (!query.exec(QStringLiteral("PRAGMA table_info(user)"))) return true;
    while (query.next())
        if (query.value(1).toString() == QLatin1String("userId")) return query.value(5).toInt() > 0;
    return true;  // no table yet
}

// One row per user, the one with the greatest times; ids that are no whole
// numbers cannot be keys and are dropped. All or nothing.
void migrate(QSqlQuery& query) {
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE"))) return;
    const bool done =
        query.exec(QStringLiteral("create table user_keyed (userId INTEGER PRIMARY KEY, userToken TEXT, "
                                  "userName TEXT, nickName TEXT, times INTEGER)"))
        // SQLite takes the bare columns of a max() group from the row holding the maximum.
        && query.exec(QStringLiteral("insert into user_keyed select userId, userToken, userName, nickName, "
                                     "max(times) from user where typeof(userId) = 'integer' group by userId"))
        && query.exec(QStringLiteral("drop table user"))
        && query.exec(QStringLiteral("alter table user_keyed rename to user"));
    if (!done) qDebug().noquote() << "UserDatabase: migration failed " + query.lastError().text();
    query.exec(done ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"));
}

User* firstUser(QList<QObject*>& rows) {
    User* first = rows.isEmpty() ? nullptr : static_cast<User*>(rows.takeFirst());
    qDeleteAll(rows);
    return first;
}

}  // namespace

UserDatabase::UserDatabase(QObject* parent) : AbstractDataBase(parent) {}

void UserDatabase::createTable() {
    const QString file = getDatabaseName();
    UserOnlyFiles::makeFolder(QFileInfo(file).absolutePath());
    UserOnlyFiles::makeFile(file);
    DatabaseConnection connection(this, QStringLiteral("UserDatabase_createTable"));
    QSqlQuery query(connection.database());
    if (!isKeyed(query)) migrate(query);
    if (!query.exec(QString::fromLatin1(kCreate))) qDebug().noquote() << query.lastError().text();
}

QObject* UserDatabase::createObject(QSqlQuery row) {
    auto* user = new User();
    user->userId = row.value(0).toString();
    user->userToken = row.value(1).toString();
    user->userName = row.value(2).toString();
    user->nickName = row.value(3).toString();
    user->times = row.value(4).toLongLong();
    return user;
}

User* UserDatabase::loadByUserId(const QString& userId) {
    DatabaseConnection connection(this, QStringLiteral("UserDatabase_loadByUserId"));
    QSqlQuery query(connection.database());
    query.prepare(QString::fromLatin1(kColumns) + QStringLiteral(" where userId = ? "));
    query.addBindValue(userId);
    QList<QObject*> rows;
    load(&query, &rows);
    return firstUser(rows);
}

User* UserDatabase::loadUser() {
    DatabaseConnection connection(this, QStringLiteral("UserDatabase_loadUser"));
    QSqlQuery query(connection.database());
    query.prepare(QString::fromLatin1(kColumns) + QStringLiteral("order by times desc limit 1"));
    QList<QObject*> rows;
    load(&query, &rows);
    return firstUser(rows);
}

bool UserDatabase::saveUser(User* user) {
    DatabaseConnection connection(this, QStringLiteral("UserDatabase_saveUser"));
    QSqlQuery query(connection.database());
    query.prepare(QStringLiteral(
        "insert into user(userId, userName, nickName, userToken, times) values(?, ?, ?, ?, ?) "
        "on conflict(userId) do update set userName = excluded.userName, nickName = excluded.nickName, "
        "userToken = excluded.userToken, times = excluded.times"));
    query.addBindValue(user->userId);
    query.addBindValue(user->userName);
    query.addBindValue(user->nickName);
    query.addBindValue(user->userToken);
    query.addBindValue(user->times);
    if (query.exec()) return true;
    qDebug().noquote() << query.lastError().text();
    return false;
}

bool UserDatabase::updateUser(User* user) {
    DatabaseConnection connection(this, QStringLiteral("UserDatabase_updateUser"));
    QSqlQuery query(connection.database());
    query.prepare(QStringLiteral("update user set userName = ?, nickName = ?, userToken = ?, times = ? where userId = ?"));
    query.addBindValue(user->userName);
    query.addBindValue(user->nickName);
    query.addBindValue(user->userToken);
    query.addBindValue(user->times);
    query.addBindValue(user->userId);
    if (query.exec()) return true;
    qDebug().noquote() << query.lastError().text();
    return false;
}

bool UserDatabase::clearToken(const QString& userId) {
    DatabaseConnection connection(this, QStringLiteral("UserDatabase_clearToken"));
    QSqlQuery query(connection.database());
    // Pages freed or rewritten by this write are zeroed, not left in the file.
    query.exec(QStringLiteral("PRAGMA secure_delete = ON"));
    query.prepare(QStringLiteral("update user set userToken = '' where userId = ?"));
    query.addBindValue(userId);
    const bool cleared = query.exec();
    if (!cleared) qDebug().noquote() << query.lastError().text();
    query.exec(QStringLiteral("PRAGMA secure_delete = OFF"));
    return cleared;
}
