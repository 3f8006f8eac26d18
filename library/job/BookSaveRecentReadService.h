#pragma once

#include "app/foundation/http/BusinessResultListener.h"

#include <QList>
#include <QObject>
#include <QRunnable>
#include <QString>

class FileEntity;
class User;
class UserConfigService;

// Reports a book as the one read last. On the reply the book's new change
// time goes into its shelf entry (on the UI thread) and its row, the entry
// moves to the front of its category, and the recent list, as it was when
// the job was made, is stored as the user's recent-read setting. Start it
// with the pool's auto-deletion off: the request deletes it after the reply.
class BookSaveRecentReadService : public QObject, public QRunnable, public BusinessResultListener {
    Q_OBJECT
public:
    // Copies the user's token and id and the ids of the recent list now: the
    // reply comes on another thread while the UI thread changes them.
    BookSaveRecentReadService(User* user, int bookId, QList<FileEntity*>* recentList, UserConfigService* settings);

    void run() override;
    void onSuccess(QByteArray body) override;
    void onFail(int code, QString message) override;

signals:
    void success(int bookId);
    void fail(QString message);

private:
    QString token;
    QString userId;
    int bookId;
    // Decimal ids joined by ";", most recent first.
    QString recentIds;
    UserConfigService* settings;
};
