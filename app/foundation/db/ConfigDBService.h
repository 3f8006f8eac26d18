#pragma once

#include "app/foundation/db/DataBase.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QPair>

// The settings table `config`: one text value per (userId, groupName, name).
// Every value goes in as a bound parameter.
class ConfigDBService : public DataBase {
    Q_OBJECT
public:
    explicit ConfigDBService(const QString& databaseFile);

    QString getDatabaseType() override;
    QString getDatabaseName() override;
    bool createTable() override;
    // The store builds no record objects.
    QObject* createObject(QSqlQuery query) override;

    // Number of rows; 0 when the statement fails.
    int count();
    // The stored value; empty when there is no such row or the statement fails.
    QString getValue(const QString& userId, const QString& groupName, const QString& name);
    // Every value of the owner's group by name, in one statement; empty when
    // the statement fails.
    QHash<QString, QString> getValues(const QString& userId, const QString& groupName);
    // Replaces the value in one transaction: when the new row cannot be
    // written, the old one stays.
    void setValue(const QString& userId, const QString& groupName, const QString& name, const QString& value);
    // Sets each (name, value) of the group in one transaction and writes only
    // the values that differ: settings written at every start (the server
    // addresses) then cost the file no write and no sync.
    void setValues(const QString& userId, const QString& groupName, const QList<QPair<QString, QString>>& values);
    // Runs the delete on the given query; true when the statement ran.
    bool deleteValue(const QString& userId, const QString& groupName, const QString& name, QSqlQuery* query);
    // Runs the insert on the given query; true when the row was written.
    bool insertValue(const QString& userId, const QString& groupName, const QString& name, const QString& value,
                     QSqlQuery* query);
    void unsetValue(const QString& userId, const QString& groupName, const QString& name);
    void deleteAll();

private:
    const QString databaseFile;
    QMutex writeLock;
};
