#pragma once

#include <QString>

class DataBase;

// Gives a table the unique index that its row key needs. Older databases may
// hold several rows of one key (saves never checked): before the index is
// made, the rows that the newer one of their key supersedes are deleted, all
// in one transaction, so a failure leaves the table as it was.
class UniqueRowsMigration {
public:
    // indexName: the index that marks the migration as done. deleteSuperseded
    // and createIndex: the table's constant statements.
    static bool apply(DataBase* table, const QString& connectionName, const QString& indexName,
                      const QString& deleteSuperseded, const QString& createIndex);
};
