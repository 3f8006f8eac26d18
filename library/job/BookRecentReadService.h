#pragma once

#include "app/foundation/http/BusinessResultListener.h"

#include <QList>
#include <QObject>
#include <QRunnable>
#include <QString>

class FileEntity;
class UserConfigService;

// Fetches the user's recent-read list (book ids, first shown first) and
// hands on the shelf items of the ids this shelf holds. Start it with the
// pool's auto-deletion off: the request deletes it after the reply. It also
// stores a recent list as the user's setting without being started.
class BookRecentReadService : public QObject, public QRunnable, public BusinessResultListener {
    Q_OBJECT
public:
    BookRecentReadService(const QString& token, UserConfigService* settings);

    void run() override;
    void onSuccess(QByteArray body) override;
    void onFail(int code, QString message) override;

    // Stores the ids of the list as the setting recentRead ("12;7;30"); an
    // empty list keeps the stored one. UI thread (the list is the shelf's).
    void saveRecentRead(QList<FileEntity*>* list);
    // The ids of the list in decimal joined by ";".
    static QString recentReadText(const QList<FileEntity*>& list);

signals:
    // A new list that the receiver owns (not its items). It is filled on the
    // UI thread, which alone reads the shelf, before any queued slot of the
    // signal runs: connect it queued (the automatic kind does for a receiver
    // of the UI thread).
    void success(QList<FileEntity*>* books);
    void fail(QString message);

private:
    QString token;
    UserConfigService* settings;
};
