/*
 * Redirects the application's database path to a file in a temporary folder, and runs raw SQL on
 * that file over a separate connection.
 */
#include "tests/support/qt/TestDatabase.h"

#include "app/foundation/config/AppPaths.h"

#include <QSqlDatabase>
#include <QSqlQuery>

TestDatabase::TestDatabase() : previous(AppPaths::databaseFilePath()) {
    AppPaths::setDatabaseFilePath(path());
}

TestDatabase::~TestDatabase() { AppPaths::setDatabaseFilePath(previous); }

QString TestDatabase::path() const { return folder.filePath(QStringLiteral("data")); }

bool TestDatabase::runRaw(const QStringList& statements) const {
    const QString name = QStringLiteral("TestDatabase::runRaw");
    bool ran = true;
    {
        // A named connection leaves the application's default one alone.
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        database.setDatabaseName(path());
        ran = database.open();
        QSqlQuery query(database);
        for (const QString& statement : statements) {
            if (!ran) break;
            ran = query.exec(statement);
        }
    }
    // Must follow the inner block: Qt wants every QSqlDatabase and QSqlQuery on a connection
    // destroyed before it is removed.
    QSqlDatabase::removeDatabase(name);
    return ran;
}
