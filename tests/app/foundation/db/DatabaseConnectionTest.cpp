#include "app/foundation/db/DataBase.h"
#include "app/foundation/db/DatabaseConnection.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <thread>

namespace {

class NotesTable : public DataBase {
public:
    explicit NotesTable(const QString& file) : file(file) {}
    QString getDatabaseType() override { return QStringLiteral("QSQLITE"); }
    QString getDatabaseName() override { return file; }
    bool createTable() override { return true; }
    QObject* createObject(QSqlQuery) override { return nullptr; }

private:
    QString file;
};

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

// Writes a note on a thread that keeps its connection, then exits while the
// thread still holds it.
[[noreturn]] void writeThenExitBeforeTheWriterEnds(const QString& file) {
    exitReached = new std::promise<void>;
    std::atexit(endWriter);
    std::promise<bool> written;
    writer = new std::thread([&written, file, ended = exitReached->get_future()] {
        NotesTable table(file);
        bool stored = false;
        {
            DatabaseConnection connection(&table, QStringLiteral("DatabaseConnectionTest"));
            QSqlQuery query(connection.database());
            stored = query.exec(QStringLiteral("CREATE TABLE notes (text varchar)")) &&
                     query.exec(QStringLiteral("INSERT INTO notes VALUES ('kept')"));
        }
        written.set_value(stored);
        ended.wait();
    });
    std::exit(written.get_future().get() ? 0 : 1);
}

int notes(const QString& file) {
    const QString name = QStringLiteral("DatabaseConnectionTest::notes");
    int count = -1;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        database.setDatabaseName(file);
        QSqlQuery query(database);
        if (database.open() && query.exec(QStringLiteral("SELECT count(*) FROM notes")) && query.next())
            count = query.value(0).toInt();
    }
    QSqlDatabase::removeDatabase(name);
    return count;
}

TEST(DatabaseConnectionAtExit, AThreadEndingAfterQtSqlIsGoneLeavesItsConnectionAndTheWriteStays) {
    // The child runs this case afresh: it takes the parent's folder from the
    // environment.
    const char* const folder = "LUMENARY_TEST_NOTES_FOLDER";
    QTemporaryDir dir;
    if (!qEnvironmentVariableIsSet(folder)) qputenv(folder, dir.path().toLocal8Bit());
    const QString file = QString::fromLocal8Bit(qgetenv(folder)) + QStringLiteral("/notes");
    // In a process of its own: the program's end is part of it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(writeThenExitBeforeTheWriterEnds(file), ::testing::ExitedWithCode(0), "");
    qunsetenv(folder);
    EXPECT_EQ(notes(file), 1);
    EXPECT_EQ(QFileInfo(file + QStringLiteral("-journal")).size(), 0);
}

}  // namespace
