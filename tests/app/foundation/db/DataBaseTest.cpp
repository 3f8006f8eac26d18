#include "app/foundation/db/DataBase.h"
#include "app/foundation/db/DatabaseConnection.h"
#include "tests/support/qt/MessageCapture.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <future>
#include <thread>

namespace {

// A table over a file of the test's choosing that counts its creations; a
// hook may hold a creation before its statement runs.
class CountedTable : public DataBase {
public:
    explicit CountedTable(const QString& file, const QString& table = QStringLiteral("counted"))
        : file(file), table(table) {}
    QString getDatabaseType() override { return QStringLiteral("QSQLITE"); }
    QString getDatabaseName() override { return file; }
    bool createTable() override {
        ++creations;
        if (beforeStatement) beforeStatement();
        return exec(QStringLiteral("CountedTable::createTable"),
                    QStringLiteral("CREATE TABLE IF NOT EXISTS ") + table + QStringLiteral(" (text varchar)"));
    }
    QObject* createObject(QSqlQuery) override { return nullptr; }

    int creations = 0;
    std::function<void()> beforeStatement;

private:
    QString file;
    QString table;
};

// Another table class: the same file holds its own table.
class OtherTable : public CountedTable {
public:
    explicit OtherTable(const QString& file) : CountedTable(file, QStringLiteral("other")) {}
};

// Whether the file holds the table, read through a connection of its own.
bool holds(const QString& file, const QString& table) {
    const QString name = QStringLiteral("DataBaseTest::holds");
    bool found = false;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        database.setDatabaseName(file);
        if (database.open()) {
            QSqlQuery query(database);
            query.prepare(QStringLiteral("select 1 from sqlite_master where type = 'table' and name = ?"));
            query.bindValue(0, table);
            found = query.exec() && query.next();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return found;
}

class ThirdTable : public CountedTable {
public:
    explicit ThirdTable(const QString& file) : CountedTable(file, QStringLiteral("third")) {}
};

// A table whose creation runs a transaction of its own, as an update of an
// older layout does.
class OwnTransactionTable : public CountedTable {
public:
    explicit OwnTransactionTable(const QString& file) : CountedTable(file, QStringLiteral("own")) {}
    bool createTable() override {
        bool made = false;
        onConnection(QStringLiteral("OwnTransactionTable::createTable"), [&made](QSqlQuery& query) {
            made = query.exec(QStringLiteral("BEGIN IMMEDIATE")) &&
                   query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS own (text varchar)")) &&
                   query.exec(QStringLiteral("COMMIT"));
        });
        ++creations;
        return made;
    }
};

// The file's change counter, which each commit that changes the file moves on.
quint32 changes(const QString& file) {
    QFile data(file);
    if (!data.open(QIODevice::ReadOnly)) return 0;
    const QByteArray header = data.read(28);
    if (header.size() < 28) return 0;
    return (quint32(quint8(header[24])) << 24) | (quint32(quint8(header[25])) << 16) |
           (quint32(quint8(header[26])) << 8) | quint32(quint8(header[27]));
}

// Never destroyed: the exit handler below uses them after the statics are gone.
std::promise<void>* exitReached = nullptr;
std::thread* writer = nullptr;

// Registered before the process's first connection, so that it runs after
// QtSql's statics are destroyed: it lets the writer end then, as a pool
// thread whose thread_local objects outlive its QThread's wait does.
void endWriter() {
    exitReached->set_value();
    writer->join();
}

// Makes the table on a thread, which keeps its connection, then exits while
// the thread still holds it.
[[noreturn]] void makeThenExitBeforeTheMakerEnds(const QString& file) {
    exitReached = new std::promise<void>;
    std::atexit(endWriter);
    std::promise<void> made;
    writer = new std::thread([&made, file, ended = exitReached->get_future()] {
        CountedTable(file).init();
        made.set_value();
        ended.wait();
    });
    made.get_future().wait();
    std::exit(0);
}

class DataBaseTest : public ::testing::Test {
protected:
    void TearDown() override { DatabaseConnection::closeThreadConnections(); }

    QTemporaryDir dir;
    QString file(const char* name = "data") const { return dir.filePath(QString::fromLatin1(name)); }
};

}  // namespace

TEST_F(DataBaseTest, ATableIsMadeOnceInAFileAndAgainInAnotherFile) {
    CountedTable first(file());
    first.init();
    ASSERT_EQ(first.creations, 1);
    ASSERT_TRUE(holds(file(), QStringLiteral("counted")));

    // Another object of the class, as each book's opening makes, runs nothing.
    CountedTable again(file());
    again.init();
    first.init();
    EXPECT_EQ(again.creations + first.creations, 1);

    // Another table class in the same file, and the same class in another file.
    OtherTable other(file());
    other.init();
    EXPECT_EQ(other.creations, 1);
    EXPECT_TRUE(holds(file(), QStringLiteral("other")));
    CountedTable elsewhere(file("profile"));
    elsewhere.init();
    EXPECT_EQ(elsewhere.creations, 1);
    EXPECT_TRUE(holds(file("profile"), QStringLiteral("counted")));
}

TEST_F(DataBaseTest, AFileRemovedOrReplacedGetsItsTableAgain) {
    CountedTable table(file());
    table.init();
    DatabaseConnection::closeThreadConnections();
    ASSERT_TRUE(QFile::remove(file()));
    table.init();
    EXPECT_EQ(table.creations, 2);
    EXPECT_TRUE(holds(file(), QStringLiteral("counted")));

    // An empty database moved over the name.
    QFile empty(file("empty"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    DatabaseConnection::closeThreadConnections();
    ASSERT_TRUE(QFile::remove(file()));
    ASSERT_TRUE(QFile::rename(file("empty"), file()));
    table.init();
    EXPECT_EQ(table.creations, 3);
    EXPECT_TRUE(holds(file(), QStringLiteral("counted")));
}

TEST_F(DataBaseTest, ACreationThatFailedIsTriedAgain) {
    MessageCapture refused;
    CountedTable broken(file(), QStringLiteral("not a name"));
    broken.init();
    broken.init();
    EXPECT_EQ(broken.creations, 2);
}

// The start-up warm-up makes the tables on a worker while a book's opening on
// the UI thread asks for them: the opening must not go on before the table is
// there, and the table is made once.
TEST_F(DataBaseTest, ACallerDuringAnotherThreadsCreationGoesOnOnlyOnceTheTableIsMade) {
    std::atomic<int> creations{0};
    std::promise<void> started;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    auto hold = [&] {
        if (++creations == 1) {
            started.set_value();
            released.wait();
        }
    };

    std::thread warmUp([&] {
        CountedTable table(file());
        table.beforeStatement = hold;
        table.init();
        DatabaseConnection::closeThreadConnections();
    });
    started.get_future().wait();

    std::promise<void> opening;
    bool madeWhenBack = false;
    std::thread open([&] {
        CountedTable table(file());
        table.beforeStatement = hold;
        opening.set_value();
        table.init();
        madeWhenBack = holds(file(), QStringLiteral("counted"));
        DatabaseConnection::closeThreadConnections();
    });
    opening.get_future().wait();
    release.set_value();
    warmUp.join();
    open.join();

    EXPECT_TRUE(madeWhenBack);
    EXPECT_EQ(creations.load(), 1);
}

TEST_F(DataBaseTest, TablesMadeTogetherCommitOnceAndTheirCheckWritesNothing) {
    CountedTable made(file());
    made.init();
    const quint32 before = changes(file());

    CountedTable counted(file());
    OtherTable other(file());
    ThirdTable third(file());
    DataBase::initTogether({&counted, &other, &third});
    EXPECT_EQ(counted.creations, 0);
    EXPECT_EQ(other.creations, 1);
    EXPECT_EQ(third.creations, 1);
    EXPECT_TRUE(holds(file(), QStringLiteral("other")));
    EXPECT_TRUE(holds(file(), QStringLiteral("third")));
    EXPECT_EQ(changes(file()), before + 1);

    // The same tables checked in a file this process has not seen: the check
    // runs and writes nothing.
    DatabaseConnection::closeThreadConnections();
    ASSERT_TRUE(QFile::copy(file(), file("later")));
    const quint32 copied = changes(file("later"));
    OtherTable otherLater(file("later"));
    ThirdTable thirdLater(file("later"));
    DataBase::initTogether({&otherLater, &thirdLater});
    EXPECT_EQ(otherLater.creations + thirdLater.creations, 2);
    EXPECT_EQ(changes(file("later")), copied);
}

TEST_F(DataBaseTest, ATableThatNeedsItsOwnTransactionIsStillMadeWithTheOthers) {
    OtherTable other(file());
    OwnTransactionTable own(file());
    MessageCapture refused;
    DataBase::initTogether({&other, &own});
    EXPECT_TRUE(holds(file(), QStringLiteral("other")));
    EXPECT_TRUE(holds(file(), QStringLiteral("own")));

    // Both are made for the process: neither runs again.
    const int runs = other.creations + own.creations;
    DataBase::initTogether({&other, &own});
    EXPECT_EQ(other.creations + own.creations, runs);
}

TEST(DataBaseAtExit, AThreadEndingAfterQtSqlIsGoneLeavesItsConnectionAndItsWriteStays) {
    // The child runs this case afresh: it takes the parent's folder from the
    // environment. Only the parent makes it: the child ends by std::exit,
    // which would leave a folder of its own behind.
    const char* const folder = "LUMENARY_TEST_EXIT_FOLDER";
    std::unique_ptr<QTemporaryDir> dir;
    if (!qEnvironmentVariableIsSet(folder)) {
        dir = std::make_unique<QTemporaryDir>();
        qputenv(folder, dir->path().toLocal8Bit());
    }
    const QString file = QString::fromLocal8Bit(qgetenv(folder)) + QStringLiteral("/data");
    // In a process of its own: the program's end is part of it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(makeThenExitBeforeTheMakerEnds(file), ::testing::ExitedWithCode(0), "");
    qunsetenv(folder);
    EXPECT_TRUE(holds(file, QStringLiteral("counted")));
    EXPECT_EQ(QFileInfo(file + QStringLiteral("-journal")).size(), 0);
}
