#pragma once

#include "app/foundation/db/BookTableInterface.h"

#include <QList>
#include <QString>

// An in-memory `book` table: rows of (userId, bookId, bookPath, coverPath),
// with counts of the loads and the rewrites it received.
class FakeBookTable : public BookTableInterface {
public:
    struct Row {
        QString userId;
        int bookId;
        QString bookPath;
        QString coverPath;
    };

    QList<QObject*>* loadAll() override;
    bool updateBooks(const QList<FileEntity*>& entities) override;

    QList<Row> rows;
    int loads = 0;
    // (bookId, userId) of every rewrite, in order.
    QList<QPair<int, QString>> updates;
    // Calls of updateBooks, each one transaction.
    int transactions = 0;
};
