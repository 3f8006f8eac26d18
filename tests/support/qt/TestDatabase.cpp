#include "tests/support/qt/TestDatabase.h"

#include "app/foundation/config/AppPaths.h"

TestDatabase::TestDatabase() : previous(AppPaths::databaseFilePath()) {
    AppPaths::setDatabaseFilePath(path());
}

TestDatabase::~TestDatabase() { AppPaths::setDatabaseFilePath(previous); }

QString TestDatabase::path() const { return folder.filePath(QStringLiteral("data")); }
