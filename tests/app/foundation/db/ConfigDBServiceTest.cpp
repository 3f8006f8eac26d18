/*
 * Exercises the database layer on real SQLite files in a temporary folder: the table of settings,
 * the base class that runs and loads queries, and the connections beneath them. An operation holds
 * a connection object for its own scope, while the connection itself stays with the thread for
 * later operations on the same file, until the thread ends or closes its connections. Small table
 * classes defined here reach the base directly, without the settings table. Failures show up as
 * false or empty results plus a message, which is why many tests capture messages as well as
 * checking values. Where it matters what was really committed, a separate plain Qt connection
 * reads the file.
 */
#include "app/foundation/config/AppPaths.h"
#include "app/foundation/db/AbstractDataBase.h"
#include "app/foundation/db/ConfigDBService.h"
#include "app/foundation/db/DataBase.h"
#include "app/foundation/db/DatabaseConnection.h"
#include "tests/support/qt/MessageCapture.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

// A table class of its own over one file, for the base's connection and load.
class WordTable : public DataBase {
public:
    explicit WordTable(const QString& file) : file(file) {}
    QString getDatabaseType() override { return QStringLiteral("QSQLITE"); }
    QString getDatabaseName() override { return file; }
    bool createTable() override {
        // Declared before the query here and in the methods below: locals are destroyed in reverse
        // order, so the query lets go of the connection before its holder ends.
        DatabaseConnection connection(this, QStringLiteral("WordTable_createTable"));
        QSqlQuery query(connection.database());
        return query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS word (text varchar)"));
    }
    // Called for a row the query already stands on, so it reads column 0 without calling next. The
    // object has no parent, and whoever holds the list must delete it.
    QObject* createObject(QSqlQuery query) override {
        auto* word = new QObject;
        word->setObjectName(query.value(0).toString());
        return word;
    }
    // Gives no result, so a failed insert shows up only in what a test reads afterwards.
    void add(const QString& text) {
        DatabaseConnection connection(this, QStringLiteral("WordTable_add"));
        QSqlQuery query(connection.database());
        query.prepare(QStringLiteral("insert into word(text) values (?)"));
        query.bindValue(0, text);
        query.exec();
    }
    // An operation that stops halfway through its transaction.
    void addUncommitted(const QString& text) {
        DatabaseConnection connection(this, QStringLiteral("WordTable_addUncommitted"));
        QSqlQuery query(connection.database());
        // BEGIN IMMEDIATE takes SQLite's write lock at once. No COMMIT follows, so the insert
        // stays pending when the holder goes out of scope, and ending the transaction is left to
        // the connection layer.
        query.exec(QStringLiteral("BEGIN IMMEDIATE"));
        query.prepare(QStringLiteral("insert into word(text) values (?)"));
        query.bindValue(0, text);
        query.exec();
    }
    bool loadWith(const QString& statement, QList<QObject*>* list, QString* error = nullptr) {
        DatabaseConnection connection(this, QStringLiteral("WordTable_load"));
        QSqlQuery query(connection.database());
        query.prepare(statement);
        // The result of prepare is passed over on purpose of the test's flow: a statement that
        // names a missing table still reaches `load`, which must report it. The error is then read
        // from the same query.
        const bool loaded = load(&query, list);
        if (error) *error = query.lastError().text();
        return loaded;
    }
    // The words the statement selects, through the base's exec.
    bool select(const QString& statement, const QVariantMap& values, QStringList* words, QSqlError* error) {
        // The callback runs for each row and copies its first column. Success comes back as the
        // return value and the database's error through the pointer, so a caller can check both.
        return exec(QStringLiteral("WordTable::select"), statement, values,
                    [&](const QSqlQuery& query) { words->append(query.value(0).toString()); }, error);
    }

private:
    QString file;
};

class ConfigDBServiceTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Gives the path alone and creates nothing. Two objects built on it work on the same database.
    QString file() const { return dir.filePath(QStringLiteral("data")); }
};

}  // namespace

TEST_F(ConfigDBServiceTest, StoresAndReadsBackValuesUnchanged) {
    ConfigDBService store(file());
    store.init();
    // Quotes, semicolons and whole statements would break or change SQL that was pasted together,
    // and trimming would spoil the last entry. The owner and group used below carry a quote and a
    // semicolon for the same reason.
    const QStringList values = {
        QStringLiteral("plain"),
        QStringLiteral("it's \"quoted\""),
        QStringLiteral("a; b; c;"),
        QStringLiteral("'); DROP TABLE config; --"),
        QStringLiteral("SELECT * FROM config WHERE 1=1"),
        QStringLiteral("默认分类 阅读器"),
        QStringLiteral(" leading and trailing "),
    };
    // Seven values go under name0 to name6, and all are written before the first is read, so a
    // value landing under the wrong name would show.
    for (int i = 0; i < values.size(); ++i)
        store.setValue(QStringLiteral("u'1"), QStringLiteral("g;\"x"), QStringLiteral("name%1").arg(i), values[i]);
    for (int i = 0; i < values.size(); ++i)
        EXPECT_EQ(store.getValue(QStringLiteral("u'1"), QStringLiteral("g;\"x"), QStringLiteral("name%1").arg(i)),
                  values[i]);
    EXPECT_EQ(store.count(), values.size());
    // The key parts are told apart: another owner or group sees nothing.
    EXPECT_EQ(store.getValue(QStringLiteral("u'2"), QStringLiteral("g;\"x"), QStringLiteral("name0")), QString());
    // "g" is the stored group cut off at its semicolon, so a key shortened there would wrongly
    // match.
    EXPECT_EQ(store.getValue(QStringLiteral("u'1"), QStringLiteral("g"), QStringLiteral("name0")), QString());
}

TEST_F(ConfigDBServiceTest, ReplacingUnsettingAndClearing) {
    ConfigDBService store(file());
    store.init();
    EXPECT_EQ(store.count(), 0);
    EXPECT_EQ(store.getValue(QStringLiteral("app"), QStringLiteral("appConfig"), QStringLiteral("never")), QString());

    store.setValue(QStringLiteral("app"), QStringLiteral("appConfig"), QStringLiteral("k"), QStringLiteral("first"));
    store.setValue(QStringLiteral("app"), QStringLiteral("appConfig"), QStringLiteral("k"), QStringLiteral("second"));
    EXPECT_EQ(store.count(), 1);
    EXPECT_EQ(store.getValue(QStringLiteral("app"), QStringLiteral("appConfig"), QStringLiteral("k")),
              QStringLiteral("second"));

    // Unlike the typed settings layer, this one does store an empty text: it makes a row, counted
    // below, though its reading equals that of a missing key.
    store.setValue(QStringLiteral("app"), QStringLiteral("appConfig"), QStringLiteral("empty"), QString(""));
    EXPECT_EQ(store.getValue(QStringLiteral("app"), QStringLiteral("appConfig"), QStringLiteral("empty")), QString());

    // A second create keeps the table and its rows.
    store.createTable();
    // The rows are "k" and "empty"; the second value for "k" replaced the first and added none.
    EXPECT_EQ(store.count(), 2);

    // Capturing starts here, so the silence checked at the end covers unsetting a missing key,
    // unsetting a present one and clearing the table.
    MessageCapture capture;
    store.unsetValue(QStringLiteral("app"), QStringLiteral("appConfig"), QStringLiteral("missing"));
    EXPECT_EQ(store.count(), 2);
    store.unsetValue(QStringLiteral("app"), QStringLiteral("appConfig"), QStringLiteral("k"));
    EXPECT_EQ(store.getValue(QStringLiteral("app"), QStringLiteral("appConfig"), QStringLiteral("k")), QString());
    EXPECT_EQ(store.count(), 1);
    store.deleteAll();
    EXPECT_EQ(store.count(), 0);
    EXPECT_TRUE(capture.texts().isEmpty()) << capture.texts().join('\n').toStdString();
}

TEST_F(ConfigDBServiceTest, FailedInsertKeepsTheOldValue) {
    ConfigDBService store(file());
    store.init();
    store.setValue(QStringLiteral("app"), QStringLiteral("appConfig"), QStringLiteral("k"), QStringLiteral("kept"));
    {
        // A trigger refuses one value: the delete of the replacement runs, the
        // insert fails.
        auto database = store.open(QStringLiteral("trigger"));
        QSqlQuery query(database);
        // Must succeed, since without the trigger the insert would go through and the rest would
        // not test a failure.
        ASSERT_TRUE(query.exec(QStringLiteral(
            "CREATE TRIGGER refuse BEFORE INSERT ON config WHEN NEW.value = 'refused' "
            "BEGIN SELECT RAISE(ABORT, 'refused by test'); END")));
        // Clearing the query releases its statement before the connection closes, and the block
        // ends both locals before the store works on the file again.
        query.clear();
        DataBase::close(database);
    }
    MessageCapture capture;
    store.setValue(QStringLiteral("app"), QStringLiteral("appConfig"), QStringLiteral("k"), QStringLiteral("refused"));
    // The delete had already run when the insert failed, so the old value can survive only if both
    // belong to one transaction that is rolled back.
    EXPECT_EQ(store.getValue(QStringLiteral("app"), QStringLiteral("appConfig"), QStringLiteral("k")),
              QStringLiteral("kept"));
    EXPECT_EQ(store.count(), 1);
    EXPECT_EQ(capture.count(QStringLiteral("refused by test")), 1);
}

TEST_F(ConfigDBServiceTest, MissingFolderGivesFallbacksWithoutCrash) {
    ConfigDBService store(dir.filePath(QStringLiteral("no/such/folder/data")));
    MessageCapture capture;
    // SQLite creates a missing file but not missing folders, so no operation from here on can open
    // the database. Each must still return, with an empty text or 0 where it gives a result.
    store.init();
    store.setValue(QStringLiteral("app"), QStringLiteral("appConfig"), QStringLiteral("k"), QStringLiteral("v"));
    EXPECT_EQ(store.getValue(QStringLiteral("app"), QStringLiteral("appConfig"), QStringLiteral("k")), QString());
    EXPECT_EQ(store.count(), 0);
    store.unsetValue(QStringLiteral("app"), QStringLiteral("appConfig"), QStringLiteral("k"));
    store.deleteAll();
    // Opening must not create the folders on the way either.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("no"))));
    // Nothing of the connections is left behind.
    EXPECT_TRUE(QSqlDatabase::connectionNames().isEmpty());
}

TEST_F(ConfigDBServiceTest, NewDatabaseFileIsUserOnly) {
    ConfigDBService store(file());
    store.init();
    // The folder is new for each test, so the file and its permissions come from the init above.
    EXPECT_TRUE(QFileInfo(file()).permissions().testFlag(QFile::ReadOwner));
    EXPECT_TRUE(QFileInfo(file()).permissions().testFlag(QFile::WriteOwner));
    // The mask picks out the group and other bits, and all must be clear. Comparing the whole
    // value would not do, as Qt also reports flags for the current user.
    EXPECT_EQ(QFileInfo(file()).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther
                                                 | QFile::WriteOther | QFile::ExeGroup | QFile::ExeOther),
              QFile::Permissions());
}

TEST_F(ConfigDBServiceTest, LoadAppendsOneObjectPerRowAndReportsAFailureOnce) {
    WordTable table(file());
    table.init();
    table.add(QStringLiteral("one"));
    table.add(QStringLiteral("二"));

    QList<QObject*> list;
    // SQLite compares text by its bytes by default, so the ASCII "one" sorts before the Chinese
    // character and the order of the list is fixed.
    EXPECT_TRUE(table.loadWith(QStringLiteral("select text from word order by text"), &list));
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0]->objectName(), QStringLiteral("one"));
    EXPECT_EQ(list[1]->objectName(), QStringLiteral("二"));

    MessageCapture capture;
    QString error;
    // The list still holds two objects going in. A failed load must add nothing and leave the
    // earlier ones alone, hence the size of 2 checked below.
    EXPECT_FALSE(table.loadWith(QStringLiteral("select text from no_such_table"), &list, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(list.size(), 2);
    EXPECT_EQ(capture.texts(QtDebugMsg).size(), 1) << capture.texts().join('\n').toStdString();
    EXPECT_FALSE(capture.texts(QtDebugMsg).value(0).isEmpty());
    // The rows' objects have no parent, so the test that owns the list frees them.
    qDeleteAll(list);
}

TEST_F(ConfigDBServiceTest, ExecBindsByNameAndReportsAFailedStatementToItsCaller) {
    WordTable table(file());
    table.init();
    table.add(QStringLiteral("one"));
    // Pasted into the statement, this text would close the quote and drop the table. Bound as a
    // value, it is matched like any other word.
    table.add(QStringLiteral("'); DROP TABLE word; --"));

    QStringList words;
    QSqlError error;
    // The key in the map includes the colon, just as the placeholder is written in the statement.
    EXPECT_TRUE(table.select(QStringLiteral("select text from word where text = :text"),
                             {{QStringLiteral(":text"), QStringLiteral("'); DROP TABLE word; --")}}, &words, &error));
    EXPECT_EQ(words, QStringList{QStringLiteral("'); DROP TABLE word; --")});
    EXPECT_FALSE(error.isValid());

    // Each failure reaches the caller as false with the database's error: a
    // missing table, a syntax error, a file that cannot be opened.
    const struct {
        QString file;
        QString statement;
    } failures[] = {
        {file(), QStringLiteral("select text from no_such_table")},
        {file(), QStringLiteral("selec text from word")},
        {dir.filePath(QStringLiteral("no/such/folder/data")), QStringLiteral("select text from word")},
    };
    for (const auto& failure : failures) {
        // No init is called here: for the first two cases the table above has already made the
        // file, and the third has no folder to put one in.
        WordTable target(failure.file);
        QStringList none;
        QSqlError failed;
        // A new capture for each round, so the count of one message below belongs to this failure
        // alone.
        MessageCapture capture;
        EXPECT_FALSE(target.select(failure.statement, {}, &none, &failed)) << failure.statement.toStdString();
        EXPECT_TRUE(failed.isValid()) << failure.statement.toStdString();
        EXPECT_FALSE(failed.text().isEmpty());
        EXPECT_TRUE(none.isEmpty());
        EXPECT_EQ(capture.texts(QtDebugMsg).size(), 1);
    }
    // Only the thread's kept connection to the file that opened is left.
    DatabaseConnection::closeThreadConnections();
    // This list covers the connections of the whole process, not just those of one table or
    // thread.
    EXPECT_TRUE(QSqlDatabase::connectionNames().isEmpty());
}

TEST_F(ConfigDBServiceTest, ConnectionNamesCarryTheThread) {
    const QString here = DataBase::threadConnectionName(QStringLiteral("ConfigDBService_getValue"));
    QString there;
    // The join comes before `there` is read, so the write in the other thread is finished by then.
    std::thread([&] { there = DataBase::threadConnectionName(QStringLiteral("ConfigDBService_getValue")); }).join();
    EXPECT_TRUE(here.startsWith(QStringLiteral("ConfigDBService_getValue_")));
    EXPECT_TRUE(there.startsWith(QStringLiteral("ConfigDBService_getValue_")));
    // Qt allows a connection to be used only in the thread that made it, so two threads must not
    // meet under one name for the same operation.
    EXPECT_NE(here, there);
    // Asking again in the same thread gives the same name, so the suffix depends on the thread and
    // not on a running count.
    EXPECT_EQ(here, DataBase::threadConnectionName(QStringLiteral("ConfigDBService_getValue")));
}

namespace {
constexpr int kThreads = 8;
constexpr int kRounds = 200;

// Each thread writes and reads back its own keys, and now and then one key all
// threads share.
void hammer(ConfigDBService* store, int thread, std::vector<int>* misses) {
    for (int i = 0; i < kRounds; ++i) {
        // Thread 3 in round 16 writes "value 16 of 3" under "t3_16". No two threads share such a
        // name, so a different text read back is a lost or misplaced write.
        const QString name = QStringLiteral("t%1_%2").arg(thread).arg(i);
        const QString value = QStringLiteral("value %1 of %2").arg(i).arg(thread);
        store->setValue(QStringLiteral("app"), QStringLiteral("appConfig"), name, value);
        // Rounds 0, 8 and so on to 192 write the shared key: 25 times per thread, 200 times in
        // all, each replacing the same row.
        if (i % 8 == 0)
            store->setValue(QStringLiteral("app"), QStringLiteral("appConfig"), QStringLiteral("shared"), value);
        // Each thread changes just its own element, so the vector needs no lock as long as it has
        // its full size before the threads start.
        if (store->getValue(QStringLiteral("app"), QStringLiteral("appConfig"), name) != value) ++(*misses)[thread];
    }
}

void expectAllLanded(ConfigDBService& store, const std::vector<int>& misses, const MessageCapture& capture) {
    // Misses are counted in the threads and judged here, after the join, so the expectations run
    // on the main thread.
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(misses[t], 0) << "thread " << t;
    // 8 threads times 200 keys plus the one shared key make 1601 rows. A replacement that left its
    // old row behind would raise the count.
    EXPECT_EQ(store.count(), kThreads * kRounds + 1);
    // The threads read each key right after writing it; this second pass finds values lost to
    // later writes. ASSERT stops at the first loss, and it needs a helper that returns void.
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kRounds; ++i)
            ASSERT_EQ(store.getValue(QStringLiteral("app"), QStringLiteral("appConfig"),
                                     QStringLiteral("t%1_%2").arg(t).arg(i)),
                      QStringLiteral("value %1 of %2").arg(i).arg(t));
    // Which thread wrote last is not fixed, so only the common start of the text can be checked.
    EXPECT_TRUE(store.getValue(QStringLiteral("app"), QStringLiteral("appConfig"), QStringLiteral("shared"))
                    .startsWith(QStringLiteral("value ")));
    // These are parts of Qt's warnings about reusing a connection name and about removing a
    // connection still in use. The check for no messages covers them too, but these two name the
    // cause when one fails.
    EXPECT_EQ(capture.count(QStringLiteral("duplicate connection name")), 0);
    EXPECT_EQ(capture.count(QStringLiteral("still in use")), 0);
    EXPECT_TRUE(capture.texts().isEmpty()) << capture.texts().mid(0, 5).join('\n').toStdString();
}
}  // namespace

TEST_F(ConfigDBServiceTest, ConcurrentWritesOnOneInstanceAllLand) {
    ConfigDBService store(file());
    store.init();
    // Sized before the threads start: growing it later would move the elements they write to.
    std::vector<int> misses(kThreads, 0);
    MessageCapture capture;
    std::vector<std::thread> threads;
    // The threads get plain pointers to the store and the vector, which stay valid because all are
    // joined before the test ends.
    for (int t = 0; t < kThreads; ++t) threads.emplace_back(hammer, &store, t, &misses);
    for (auto& thread : threads) thread.join();
    expectAllLanded(store, misses, capture);
}

TEST_F(ConfigDBServiceTest, ConcurrentWritesOnSeparateInstancesAllLand) {
    // A temporary object creates the table once. The eight stores below are not initialised and
    // rely on the table already being in the file.
    ConfigDBService(file()).init();
    std::vector<std::unique_ptr<ConfigDBService>> stores;
    // The stores are built on the main thread but each is used by one other thread, so they have
    // no object in common and must get along through the file alone.
    for (int t = 0; t < kThreads; ++t) stores.push_back(std::make_unique<ConfigDBService>(file()));
    std::vector<int> misses(kThreads, 0);
    MessageCapture capture;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) threads.emplace_back(hammer, stores[t].get(), t, &misses);
    for (auto& thread : threads) thread.join();
    ConfigDBService store(file());
    expectAllLanded(store, misses, capture);
}

namespace {
// Defines neither the database type nor its name, so both come from the base class, which is what
// the test below checks.
class ApplicationTable : public AbstractDataBase {
public:
    bool createTable() override {
        DatabaseConnection connection(this, QStringLiteral("ApplicationTable_createTable"));
        return QSqlQuery(connection.database()).exec(QStringLiteral("CREATE TABLE IF NOT EXISTS shelf (name varchar)"));
    }
    // The test here creates a table and loads no rows, so no object is needed.
    QObject* createObject(QSqlQuery) override { return nullptr; }
};
}  // namespace

TEST_F(ConfigDBServiceTest, ApplicationTablesLiveInTheApplicationDatabase) {
    // The path is shared by the whole process, so the old one is kept and put back below. The
    // checks in between are EXPECT, which carry on after a failure, so the restoring is still
    // reached.
    const QString previous = AppPaths::databaseFilePath();
    AppPaths::setDatabaseFilePath(file());
    ApplicationTable table;
    EXPECT_EQ(table.getDatabaseType(), QStringLiteral("QSQLITE"));
    EXPECT_EQ(table.getDatabaseName(), file());
    table.init();
    AppPaths::setDatabaseFilePath(previous);

    // A plain Qt connection under its own name looks at the file without going through the classes
    // being tested.
    auto database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
    database.setDatabaseName(file());
    ASSERT_TRUE(database.open());
    EXPECT_TRUE(database.tables().contains(QStringLiteral("shelf")));
    database.close();
    // Assigning an empty handle drops the last reference to the connection. Qt warns that it is
    // still in use if the name is removed before that.
    database = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
}

namespace {
// The words of the file as a connection of its own sees them: committed ones only.
QStringList committedWords(const QString& file) {
    QStringList words;
    {
        // The inner block destroys the query and the handle before the name is removed below, as
        // Qt requires.
        auto database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("committed"));
        database.setDatabaseName(file);
        if (database.open()) {
            // The constructor runs the statement at once. Ordering by rowid gives the words in the
            // order they were added, and a file that cannot be opened gives an empty list.
            QSqlQuery query(QStringLiteral("select text from word order by rowid"), database);
            while (query.next()) words.append(query.value(0).toString());
        }
        database.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("committed"));
    return words;
}
}  // namespace

TEST_F(ConfigDBServiceTest, ATransactionAnOperationLeavesOpenEndsWithIt) {
    WordTable table(file());
    table.init();
    table.addUncommitted(QStringLiteral("half"));
    // The next operation commits on its own, not inside the one left open.
    table.add(QStringLiteral("whole"));
    // "half" must be gone, and "whole" must be visible to another connection. Had the transaction
    // stayed open, "whole" would have joined it and been missing here.
    EXPECT_EQ(committedWords(file()), QStringList{QStringLiteral("whole")});
    ConfigDBService store(file());
    store.init();
    store.setValue(QStringLiteral("app"), QStringLiteral("appConfig"), QStringLiteral("k"), QStringLiteral("v"));
    // Closing a connection rolls back what it has not committed, so reading "v" through a new one
    // shows the write had really landed.
    DatabaseConnection::closeThreadConnections();
    EXPECT_EQ(ConfigDBService(file()).getValue(QStringLiteral("app"), QStringLiteral("appConfig"), QStringLiteral("k")),
              QStringLiteral("v"));
}

TEST_F(ConfigDBServiceTest, AFileRemovedOrReplacedIsNotWrittenThroughAnOldConnection) {
    WordTable table(file());
    table.init();
    table.add(QStringLiteral("old"));
    // On Unix-like systems a removed file lives on while a connection holds it open. Writes
    // through that connection would succeed and then vanish with it.
    ASSERT_TRUE(QFile::remove(file()));
    // The file now made under the name is new and empty, so its table has to be created again.
    table.init();
    table.add(QStringLiteral("after removal"));
    EXPECT_EQ(committedWords(file()), QStringList{QStringLiteral("after removal")});

    // Another file moved over the name.
    const QString other = dir.filePath(QStringLiteral("other"));
    WordTable otherTable(other);
    otherTable.init();
    otherTable.add(QStringLiteral("moved in"));
    // Drops the kept connections, so none is open on "other" when it is moved. The add after this
    // opens a new connection to the file that is about to be removed.
    DatabaseConnection::closeThreadConnections();
    table.add(QStringLiteral("kept open"));
    ASSERT_TRUE(QFile::remove(file()));
    ASSERT_TRUE(QFile::rename(other, file()));
    // The path exists before and after the swap, so noticing the change takes more than checking
    // that a file is there. No init is needed, since the file moved in brought its table; "kept
    // open" went away with the old file.
    table.add(QStringLiteral("after replacement"));
    EXPECT_EQ(committedWords(file()), (QStringList{QStringLiteral("moved in"), QStringLiteral("after replacement")}));
}

TEST_F(ConfigDBServiceTest, EachThreadKeepsOneConnectionPerFileUntilItEnds) {
    WordTable table(file());
    table.init();
    table.add(QStringLiteral("one"));
    QStringList words;
    QSqlError error;
    EXPECT_TRUE(table.select(QStringLiteral("select text from word"), {}, &words, &error));
    // Creating, adding and selecting are three operations with names of their own, yet they share
    // one connection.
    EXPECT_EQ(QSqlDatabase::connectionNames().size(), 1);

    QStringList whileThere;
    std::thread([&] {
        WordTable there(file());
        there.add(QStringLiteral("two"));
        // Taken inside the thread, because its connection is gone once the thread has ended.
        whileThere = QSqlDatabase::connectionNames();
    }).join();
    // One connection of the main thread and one of this thread, though both use the same file.
    EXPECT_EQ(whileThere.size(), 2);
    EXPECT_EQ(QSqlDatabase::connectionNames().size(), 1);
    EXPECT_EQ(committedWords(file()), (QStringList{QStringLiteral("one"), QStringLiteral("two")}));

    DatabaseConnection::closeThreadConnections();
    EXPECT_TRUE(QSqlDatabase::connectionNames().isEmpty());
}
