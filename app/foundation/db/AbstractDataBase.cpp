/*
 * Binds table classes to SQLite and looks the file path up on each call, so a changed path is
 * picked up.
 */
#include "app/foundation/db/AbstractDataBase.h"

#include "app/foundation/config/AppPaths.h"

AbstractDataBase::AbstractDataBase(QObject* parent) : DataBase(parent) {}

QString AbstractDataBase::getDatabaseType() {
    return QStringLiteral("QSQLITE");
}

QString AbstractDataBase::getDatabaseName() {
    return AppPaths::databaseFilePath();
}
