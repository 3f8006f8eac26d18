#pragma once

#include "app/foundation/http/BusinessResultListener.h"

#include <QObject>
#include <QRunnable>
#include <QString>

class FileEntity;

// Asks the API server whether the user's cloud space can take the item's
// file. Start it on a pool; the request deletes it after the reply.
class FileStorageService : public QObject, public QRunnable, public BusinessResultListener {
    Q_OBJECT
public:
    FileStorageService(QString token, FileEntity* entity);

    void run() override;
    void onSuccess(QByteArray body) override;
    void onFail(int code, QString message) override;

signals:
    void finish(bool result, FileEntity* entity);
    void fail(QString message);

private:
    QString token;
    FileEntity* entity;
    qint64 fileSize = 0;
};
