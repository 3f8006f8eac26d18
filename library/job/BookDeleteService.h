#pragma once

#include "app/foundation/http/BusinessResultListener.h"

#include <QObject>
#include <QRunnable>
#include <QString>

class FileEntity;
class User;

// Deletes a book on the API server, then its row, its file (when no other
// row names it) and its shelf entries; the current user's storage figures
// take the reply's. The entity stays alive for the receivers. Start it with
// the pool's auto-deletion off: the request deletes it after the reply.
class BookDeleteService : public QObject, public QRunnable, public BusinessResultListener {
    Q_OBJECT
public:
    // Copies the user's token and the book's key and path: construct it on the UI thread.
    BookDeleteService(User* user, FileEntity* book);

    void run() override;
    void onSuccess(QByteArray body) override;
    void onFail(int code, QString message) override;

signals:
    void deleteBookFinish(FileEntity* book);
    void deleteBookFail(FileEntity* book, QString message);

private:
    FileEntity* book;
    QString token;
    QString userId;
    int bookId;
    QString bookPath;
};
