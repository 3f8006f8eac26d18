#pragma once

#include "app/foundation/http/BusinessResultListener.h"
#include "library/transfer/SevenFile.h"

#include <QObject>
#include <QRunnable>
#include <QString>

class FileEntity;

// Tells the API server which stored file belongs to the item, with the MD5
// its content must have (the client's own copy's); the reply sets
// the user's storage figures and the item's upload flag (on the UI thread,
// with its row). Start it on a pool; the request deletes it after the reply.
class ConfirmFileService : public QObject, public QRunnable, public BusinessResultListener {
    Q_OBJECT
public:
    ConfirmFileService(SevenFile sevenFile, FileEntity* entity, QString token);

    void run() override;
    void onSuccess(QByteArray body) override;
    void onFail(int code, QString message) override;

signals:
    void confirmFileSuccess(FileEntity* entity);
    void confirmFileFail(FileEntity* entity, QString message);

private:
    QString token;
    FileEntity* entity;
    SevenFile sevenFile;
};
