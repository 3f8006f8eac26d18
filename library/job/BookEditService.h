#pragma once

#include "app/foundation/http/BusinessResultListener.h"

#include <QObject>
#include <QRunnable>
#include <QString>

class FileEntity;
class UserConfigService;

// Renames a book on the API server, then gives the shelf item and its row
// the name and change time the server returns. The book-sync mark stays: only
// the book sync moves it. Start it with the pool's auto-deletion off: the
// request deletes it after the reply.
class BookEditService : public QObject, public QRunnable, public BusinessResultListener {
    Q_OBJECT
public:
    // book: its bookName already the new one. Copies its id and name:
    // construct it on the UI thread.
    BookEditService(const QString& token, FileEntity* book, UserConfigService* settings);

    void run() override;
    void onSuccess(QByteArray body) override;
    void onFail(int code, QString message) override;

signals:
    void finish();
    void fail(QString message);

private:
    QString token;
    FileEntity* book;
    int bookId;
    QString bookName;
};
