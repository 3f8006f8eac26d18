/*
 * Exercises the table of users who have signed in and the single current user, UserService::USER,
 * which all UserService objects share. Users are saved through the service and read back by id or
 * as the one with the highest times. loadLastLoginedUser also creates the table, so tests call it
 * before the first save or update. Loaded users belong to the caller, hence the unique_ptr around
 * each one. The fixture resets the current user before and after every test, and some tests read
 * the database file itself to see what was left on disk.
 */
#include "account/user/UserDatabase.h"
#include "account/user/UserService.h"
#include "app/foundation/db/DatabaseConnection.h"
#include "app/foundation/record/User.h"
#include "tests/support/qt/TestDatabase.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QVariant>

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

// Holds borrowed pointers, so the texts must live until makeUser has copied them. Literals do; a
// built id or token has to be kept in a named QByteArray.
struct Row {
    const char* userId;
    const char* token;
    const char* phone;
    qint64 times;
};

// The nickname is derived from the id: "7" becomes "nick 7".
std::unique_ptr<User> makeUser(const Row& row) {
    auto user = std::make_unique<User>();
    user->userId = QString::fromLatin1(row.userId);
    user->userToken = QString::fromLatin1(row.token);
    user->userName = QString::fromLatin1(row.phone);
    user->nickName = QStringLiteral("nick ") + user->userId;
    user->times = row.times;
    return user;
}

// Counts over a connection of its own, apart from the service under test. A query that fails gives
// -1, so a missing table cannot pass for an empty one.
int rowCount() {
    UserDatabase table;
    DatabaseConnection connection(&table, QStringLiteral("rowCount"));
    QSqlQuery query(connection.database());
    return query.exec(QStringLiteral("select count(*) from user")) && query.next() ? query.value(0).toInt() : -1;
}

class UserTable : public ::testing::Test {
protected:
    TestDatabase database;
    UserService service;
    void SetUp() override { UserService::resetUser(); }
    void TearDown() override { UserService::resetUser(); }
};

TEST_F(UserTable, EmptyTableLeavesTheGuest) {
    // Finds no user but leaves the empty table behind, so the current user stays the guest with id
    // -1.
    EXPECT_EQ(service.loadLastLoginedUser(), nullptr);
    EXPECT_EQ(UserService::USER->userId, QStringLiteral("-1"));
    std::unique_ptr<User> none(service.loadByUserId(QStringLiteral("-1")));
    EXPECT_EQ(none, nullptr);
}

// Saves in order, then asks for the newest user and the row count.
TEST_F(UserTable, OneRowPerUserAndTheNewestWins) {
    // Rows counts different ids, not saves: 8, 9, 8 leaves two. In that case the last save raises
    // 8 only from 100 to 150, still below the 200 of 9, so 9 stays the newest although 8 was saved
    // last. The id 1099511627776 is 2 to the power 40 and would be cut short in a 32-bit integer.
    struct Case {
        const char* name;
        std::vector<Row> saves;
        const char* newest;
        const char* newestToken;
        int rows;
    } cases[] = {
        {"one user", {{"7", "t1", "131", 100}}, "7", "t1", 1},
        {"second sign-in updates the row", {{"7", "t1", "131", 100}, {"7", "t2", "132", 200}}, "7", "t2", 1},
        {"newest times wins, whoever came first", {{"8", "a", "1", 300}, {"9", "b", "2", 200}}, "8", "a", 2},
        {"a later save with older times", {{"8", "a", "1", 100}, {"9", "b", "2", 200}, {"8", "c", "1", 150}},
         "9", "b", 2},
        {"ids beyond 32 bits", {{"1099511627776", "big", "1", 10}}, "1099511627776", "big", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A database for each case, so that rows of the case before do not enter the count.
        TestDatabase fresh;
        service.loadLastLoginedUser();  // creates the table, as start-up does
        // The temporary user lives until the end of the full expression, so the raw pointer stays
        // valid during the save.
        for (const Row& row : c.saves) EXPECT_TRUE(service.saveUser(makeUser(row).get()));
        std::unique_ptr<User> newest(service.loadLastLoginedUser());
        ASSERT_NE(newest, nullptr);
        EXPECT_EQ(newest->userId, QString::fromLatin1(c.newest));
        EXPECT_EQ(newest->userToken, QString::fromLatin1(c.newestToken));
        EXPECT_EQ(rowCount(), c.rows);
    }
}

TEST_F(UserTable, UpdateRewritesOnlyAnExistingRow) {
    service.loadLastLoginedUser();
    auto user = makeUser({"5", "t", "130", 1});
    // An update that matches no row still reports true, so the count below is what shows that
    // nothing was inserted.
    EXPECT_TRUE(service.updateUser(user.get()));
    EXPECT_EQ(rowCount(), 0);
    service.saveUser(user.get());
    user->nickName = QStringLiteral("新名");
    user->times = 2;
    EXPECT_TRUE(service.updateUser(user.get()));
    std::unique_ptr<User> stored(service.loadByUserId(QStringLiteral("5")));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->nickName, QStringLiteral("新名"));
    EXPECT_EQ(stored->times, 2);
}

TEST_F(UserTable, DuplicatesOfAnOlderVersionAreMergedOnOpen) {
    // This table has no key on userId, so user 7 can have three rows. SQLite stores 'abc' as text
    // even in an INTEGER column, which leaves a row whose id is no number.
    ASSERT_TRUE(database.runRaw({
        QStringLiteral("create table user (userId INTEGER, userToken TEXT, userName TEXT, nickName TEXT, times INTEGER)"),
        QStringLiteral("insert into user values (7, 'old', '131', 'a', 100)"),
        QStringLiteral("insert into user values (7, 'new', '132', 'b', 300)"),
        QStringLiteral("insert into user values (7, 'mid', '133', 'c', 200)"),
        QStringLiteral("insert into user values (8, 'x', '140', 'd', 250)"),
        QStringLiteral("insert into user values ('abc', 'junk', '', '', 999)"),
    }));
    // Opening the table merges the rows. Of the times 100, 300 and 200 for user 7 the row with 300
    // is kept. The 'abc' row is dropped and does not win with its 999, which leaves users 7 and 8.
    std::unique_ptr<User> newest(service.loadLastLoginedUser());
    ASSERT_NE(newest, nullptr);
    EXPECT_EQ(newest->userId, QStringLiteral("7"));
    EXPECT_EQ(newest->userToken, QStringLiteral("new"));
    EXPECT_EQ(newest->userName, QStringLiteral("132"));
    EXPECT_EQ(rowCount(), 2);
    // Keyed now: a save of a known id replaces its row.
    service.saveUser(makeUser({"8", "y", "141", 50}).get());
    EXPECT_EQ(rowCount(), 2);
}

TEST_F(UserTable, ForgetTokenLeavesNoTraceInTheFile) {
    const QByteArray token = "secret-token-5b1f2c9e8d7a";
    service.loadLastLoginedUser();
    service.saveUser(makeUser({"7", token.constData(), "131", 1}).get());
    QFile file(database.path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The token must be readable in the file first, or finding it absent later would prove
    // nothing.
    ASSERT_TRUE(file.readAll().contains(token));
    file.close();

    // Only the token goes: the row itself and its phone number must remain.
    EXPECT_TRUE(service.forgetToken(QStringLiteral("7")));
    std::unique_ptr<User> stored(service.loadByUserId(QStringLiteral("7")));
    ASSERT_NE(stored, nullptr);
    EXPECT_TRUE(stored->userToken.isEmpty());
    EXPECT_EQ(stored->userName, QStringLiteral("131"));
    // SQLite can leave old content in unused parts of the database file and in the rollback
    // journal, so the raw bytes of both are searched. A journal that cannot be opened is passed
    // over.
    for (const QString& path : {database.path(), database.path() + QStringLiteral("-journal")}) {
        QFile stored(path);
        if (!stored.open(QIODevice::ReadOnly)) continue;
        EXPECT_FALSE(stored.readAll().contains(token)) << path.toStdString();
    }
}

TEST_F(UserTable, DatabaseFolderAndJournalAreUserOnly) {
    // Opens the folder to everybody first, so the narrow mode checked below must come from the
    // service. In Qt's permission flags each hex digit is one class, owner, user, group and other,
    // and 7 means read, write and execute.
    QFile::setPermissions(QFileInfo(database.path()).absolutePath(), QFile::Permissions(0x7777));
    service.loadLastLoginedUser();
    service.saveUser(makeUser({"7", "t", "131", 1}).get());
    const auto mode = [](const QString& path) { return int(QFileInfo(path).permissions() & 0x7777); };
    // Qt reports the rights of the owner and of the current user separately, so both sets of bits
    // are expected.
    const int userOnlyFile = int(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    // A folder also needs the execute bit, without which its files could not be reached.
    EXPECT_EQ(mode(QFileInfo(database.path()).absolutePath()),
              userOnlyFile | int(QFile::ExeOwner | QFile::ExeUser));
    EXPECT_EQ(mode(database.path()), userOnlyFile);
    ASSERT_TRUE(QFileInfo::exists(database.path() + QStringLiteral("-journal")));
    EXPECT_EQ(mode(database.path() + QStringLiteral("-journal")), userOnlyFile);
}

TEST_F(UserTable, TwoThreadsAtOnceLoseNothing) {
    service.loadLastLoginedUser();
    constexpr int kPerThread = 20;
    // The ids run from 1000 to 1019 in one thread and from 2000 to 2019 in the other, so no save
    // replaces a row of the other thread and the total must be 40.
    auto work = [](int first) {
        // Made inside the thread, because a Qt SQL connection may only be used by the thread that
        // created it.
        UserService own;
        for (int i = 0; i < kPerThread; ++i) {
            // Named so that it outlives the Row, which keeps only a pointer into it.
            const QByteArray id = QByteArray::number(first + i);
            own.saveUser(makeUser({id.constData(), "t", "1", first + i}).get());
            std::unique_ptr<User> back(own.loadByUserId(QString::fromLatin1(id)));
            EXPECT_NE(back, nullptr);
            std::unique_ptr<User> newest(own.loadLastLoginedUser());
            EXPECT_NE(newest, nullptr);
        }
    };
    std::thread a(work, 1000), b(work, 2000);
    a.join();
    b.join();
    EXPECT_EQ(rowCount(), 2 * kPerThread);
    std::unique_ptr<User> newest(service.loadLastLoginedUser());
    ASSERT_NE(newest, nullptr);
    // Times equals the id in these rows, so the newest is the highest id, 2019, whichever thread
    // finished last.
    EXPECT_EQ(newest->userId, QString::number(2000 + kPerThread - 1));
}

// Which fields of the current user the two class-wide operations change.
TEST_F(UserTable, ClearUserAndSetUserFields) {
    // Taken once and read throughout, so both operations must change this object in place and not
    // swap in another.
    User* user = UserService::USER;
    const auto signIn = [user] {
        user->userId = QStringLiteral("7");
        user->userToken = QStringLiteral("tok");
        user->webToken = QStringLiteral("web");
        user->password = QStringLiteral("pw");
        user->userName = QStringLiteral("13100000000");
        user->nickName = QStringLiteral("nick");
        user->invitationCode = QStringLiteral("INV");
        user->times = 55;
        user->memberId = 3;
        user->totalSize = 1000;
    };

    signIn();
    UserService::clearUser();
    // Clearing puts back the guest's id and nickname and empties both tokens and the password,
    // while the fields checked after them keep their values.
    EXPECT_EQ(user->userId, QStringLiteral("-1"));
    EXPECT_EQ(user->nickName, QStringLiteral("读者"));
    EXPECT_TRUE(user->userToken.isEmpty());
    EXPECT_TRUE(user->webToken.isEmpty());
    EXPECT_TRUE(user->password.isEmpty());
    EXPECT_EQ(user->userName, QStringLiteral("13100000000"));  // for the sign-in form
    EXPECT_EQ(user->invitationCode, QStringLiteral("INV"));
    EXPECT_EQ(user->totalSize, 1000);

    // Filled again so that a field setUser leaves alone can be told from one it overwrites.
    signIn();
    User row;
    row.userId = QStringLiteral("8");
    row.userToken = QStringLiteral("rowtok");
    row.userName = QStringLiteral("132");
    row.nickName = QStringLiteral("rownick");
    row.times = 999;
    UserService::setUser(&row);
    EXPECT_EQ(user->userId, QStringLiteral("8"));
    EXPECT_EQ(user->userToken, QStringLiteral("rowtok"));
    EXPECT_EQ(user->userName, QStringLiteral("132"));
    EXPECT_EQ(user->nickName, QStringLiteral("rownick"));
    EXPECT_TRUE(user->invitationCode.isEmpty());  // the table has no such column
    // Times is not taken from the row: it stays 55 although the row says 999.
    EXPECT_EQ(user->times, 55);
    EXPECT_EQ(user->memberId, 3);
    EXPECT_EQ(user->totalSize, 1000);
}

}  // namespace
