#pragma once

#include "app/foundation/http/BusinessResultListener.h"

#include <QMap>
#include <QObject>
#include <QRunnable>
#include <QString>

class UserConfigService;

// Fetches the reading positions that changed since lastSyncDate; the newest
// change time received becomes the user's readPositionLastTime. Start it with
// the pool's auto-deletion off: the request deletes it after the reply.
class BookReadPositionLoadService : public QObject, public QRunnable, public BusinessResultListener {
    Q_OBJECT
public:
    BookReadPositionLoadService(qint64 lastSyncDate, const QString& token, UserConfigService* settings);

    void run() override;
    void onSuccess(QByteArray body) override;
    void onFail(int code, QString message) override;

signals:
    // Book id to packed position; the receiver owns the map.
    void success(QMap<long long, long long>* positions);
    void fail(int code, QString message);

private:
    qint64 lastSyncDate;
    QString token;
    UserConfigService* settings;
};
