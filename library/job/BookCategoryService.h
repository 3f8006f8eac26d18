#pragma once

#include "app/foundation/http/BusinessResultListener.h"

#include <QObject>
#include <QRunnable>
#include <QString>

class FileEntity;
class User;

// Tells the API server that a book moved to another category; the caller
// has already moved it locally. Start it with the pool's auto-deletion off:
// the request deletes it after the reply.
class BookCategoryService : public QObject, public QRunnable, public BusinessResultListener {
    Q_OBJECT
public:
    // book: its categoryId already the new one. Copies the user's token and
    // the book's id and category: construct it on the UI thread.
    BookCategoryService(User* user, FileEntity* book, int formerCategoryId);

    void run() override;
    void onSuccess(QByteArray body) override;
    void onFail(int code, QString message) override;

signals:
    void finish(FileEntity* book, int formerCategoryId);
    void fail(FileEntity* book, QString message);

private:
    FileEntity* book;
    QString token;
    int bookId;
    int categoryId;
    int formerCategoryId;
};
