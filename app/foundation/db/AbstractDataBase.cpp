#include "app/foundation/db/AbstractDataBase.h"

#include "app/foundation/config/AppPaths.h"

AbstractDataBase::AbstractDataBase() : DataBase(nullptr) {}

QString AbstractDataBase::getDatabaseType() {
    return QStringLiteral("QSQLITE");
}

QString AbstractDataBase::getDatabaseName() {
    return AppPaths::databaseFilePath();
}
