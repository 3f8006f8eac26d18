/*
 * Stores the signed-in users in an SQLite table, running its statements through the base class's
 * exec and onConnection. createTable has to come first: it restricts the file, rebuilds a table
 * without a key and creates a missing one, and saveUser depends on that key to replace a row. The
 * loading methods share loadOne, which turns the first row found into a User.
 */
#include "account/user/UserDatabase.h"

#include "app/foundation/record/User.h"
#include "app/foundation/util/UserOnlyFiles.h"

#include <QDebug>
#include <QFileInfo>
#include <QSqlError>
#include <QVariantMap>

namespace {

// An INTEGER PRIMARY KEY takes whole numbers only. The id is a string in User: SQLite stores "42"
// as 42 but refuses text such as "abc", and the insert fails.
const char kCreate[] =
    "create table IF NOT EXISTS user (userId INTEGER PRIMARY KEY, userToken TEXT, userName TEXT, "
    "nickName TEXT, times INTEGER)";
// createObject reads these columns by position, so the order here and its indices 0 to 4 must
// change together.
const char kColumns[] = "select userId, userToken, userName, nickName, times from user ";

// Whether the stored table keys its rows by userId (older versions had no key).
bool isKeyed(QSqlQuery& query) {
    // A failed query counts as keyed, so that no migration starts on a table that could not be
    // read.
    if (!query.exec(QStringLiteral("PRAGMA table_info(user)"))) return true;
    // table_info gives the column's name in field 1 and its place in the primary key in field 5,
    // where 0 means it is not part of the key.
    while (query.next())
        if (query.value(1).toString() == QLatin1String("userId")) return query.value(5).toInt() > 0;
    return true;  // no table yet
}

// One row per user, the one with the greatest times; ids that are no whole
// numbers cannot be keys and are dropped. All or nothing.
void migrate(QSqlQuery& query) {
    // IMMEDIATE takes the write lock at once, so no other connection can write between the copy
    // and the drop. If the lock is refused the old table stays, and createTable returns false.
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE"))) return;
    // The chain stops at the first failure, and the rollback also undoes the tables created or
    // dropped. Two rows of id 7 with times 100 and 300 become one, with the token and names of the
    // row at 300.
    const bool done =
        query.exec(QStringLiteral("create table user_keyed (userId INTEGER PRIMARY KEY, userToken TEXT, "
                                  "userName TEXT, nickName TEXT, times INTEGER)"))
        // SQLite takes the bare columns of a max() group from the row holding the maximum.
        && query.exec(QStringLiteral("insert into user_keyed select userId, userToken, userName, nickName, "
                                     "max(times) from user where typeof(userId) = 'integer' group by userId"))
        && query.exec(QStringLiteral("drop table user"))
        && query.exec(QStringLiteral("alter table user_keyed rename to user"));
    // Logged before the next statement, which would replace the query's last error.
    if (!done) qDebug().noquote() << "UserDatabase: migration failed " + query.lastError().text();
    query.exec(done ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"));
}

// Bound by name, so the order does not matter; both saveUser and updateUser use all five
// placeholders.
QVariantMap rowValues(const User* user) {
    return {{QStringLiteral(":userId"), user->userId},
            {QStringLiteral(":userName"), user->userName},
            {QStringLiteral(":nickName"), user->nickName},
            {QStringLiteral(":userToken"), user->userToken},
            {QStringLiteral(":times"), user->times}};
}

}  // namespace

UserDatabase::UserDatabase(QObject* parent) : AbstractDataBase(parent) {}

bool UserDatabase::createTable() {
    const QString file = getDatabaseName();
    // Folder and file are made before the connection opens, since SQLite would otherwise create
    // the file with default permissions.
    UserOnlyFiles::makeFolder(QFileInfo(file).absolutePath());
    UserOnlyFiles::makeFile(file);
    bool made = false;
    onConnection(QStringLiteral("UserDatabase_createTable"), [&made](QSqlQuery& query) {
        // Must come before the create statement, which leaves any existing table as it is, keyed
        // or not.
        if (!isKeyed(query)) migrate(query);
        if (!query.exec(QString::fromLatin1(kCreate))) {
            qDebug().noquote() << query.lastError().text();
            return;
        }
        // Checked again because the create statement also succeeds on an old table whose migration
        // failed.
        made = isKeyed(query);
    });
    return made;
}

QObject* UserDatabase::createObject(QSqlQuery row) {
    auto* user = new User();
    // Fields that have no column, such as the password, keep the defaults of a new User.
    user->userId = row.value(0).toString();
    user->userToken = row.value(1).toString();
    user->userName = row.value(2).toString();
    user->nickName = row.value(3).toString();
    user->times = row.value(4).toLongLong();
    return user;
}

User* UserDatabase::loadOne(const QString& connection, const QString& condition, const QVariantMap& values) {
    User* user = nullptr;
    // The condition becomes part of the statement as it stands, so data belongs in values, which
    // are bound.
    exec(connection, QString::fromLatin1(kColumns) + condition, values, [&](const QSqlQuery& row) {
        // Later rows are skipped, so no second User is made that nobody would own.
        if (!user) user = static_cast<User*>(createObject(row));
    });
    return user;
}

User* UserDatabase::loadByUserId(const QString& userId) {
    return loadOne(QStringLiteral("UserDatabase_loadByUserId"), QStringLiteral(" where userId = :userId "),
                   {{QStringLiteral(":userId"), userId}});
}

User* UserDatabase::loadUser() {
    return loadOne(QStringLiteral("UserDatabase_loadUser"), QStringLiteral("order by times desc limit 1"), {});
}

bool UserDatabase::saveUser(User* user) {
    // The conflict clause needs the unique key on userId; on a table without one SQLite rejects
    // the whole statement.
    return exec(QStringLiteral("UserDatabase_saveUser"),
                QStringLiteral("insert into user(userId, userName, nickName, userToken, times) "
                               "values(:userId, :userName, :nickName, :userToken, :times) "
                               "on conflict(userId) do update set userName = excluded.userName, "
                               "nickName = excluded.nickName, userToken = excluded.userToken, times = excluded.times"),
                rowValues(user));
}

bool UserDatabase::updateUser(User* user) {
    return exec(QStringLiteral("UserDatabase_updateUser"),
                QStringLiteral("update user set userName = :userName, nickName = :nickName, userToken = :userToken, "
                               "times = :times where userId = :userId"),
                rowValues(user));
}

bool UserDatabase::clearToken(const QString& userId) {
    bool cleared = false;
    onConnection(QStringLiteral("UserDatabase_clearToken"), [&](QSqlQuery& query) {
        // Pages freed or rewritten by this write are zeroed, not left in the file.
        query.exec(QStringLiteral("PRAGMA secure_delete = ON"));
        // Names and times stay, so loadUser may still return this user, then with an empty token.
        query.prepare(QStringLiteral("update user set userToken = '' where userId = :userId"));
        query.bindValue(QStringLiteral(":userId"), userId);
        // Also true when no row has the id, since an update that matches nothing succeeds.
        cleared = query.exec();
        if (!cleared) qDebug().noquote() << query.lastError().text();
    });
    return cleared;
}
