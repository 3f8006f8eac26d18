#pragma once

#include "app/foundation/http/BusinessResultListener.h"

#include <QObject>
#include <QRunnable>
#include <QString>

class FileEntity;

// Asks the API server for the upload token of the item's file: good for that
// one object of the store, for the signed-in user alone and for a limited
// time. The application signs no token itself and holds no key of the store.
// Start it on a pool; the request deletes it after the reply.
class BookUploadTokenQiNiuService : public QObject, public QRunnable, public BusinessResultListener {
    Q_OBJECT
public:
    BookUploadTokenQiNiuService(FileEntity* entity, QString token);

    void run() override;
    void onSuccess(QByteArray body) override;
    void onFail(int code, QString message) override;

signals:
    void upLoadTokenSuccess(FileEntity* entity, QString uploadToken);
    void upLoadTokenFail(FileEntity* entity, QString message);

private:
    FileEntity* entity;
    QString token;
};
