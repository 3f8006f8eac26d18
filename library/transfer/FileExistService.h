#pragma once

#include "app/foundation/http/BusinessResultListener.h"
#include "library/transfer/SevenFile.h"

#include <QObject>
#include <QRunnable>
#include <QString>

class FileEntity;

// Asks whether the cloud store already holds the item's file. Start it on a
// pool; the request deletes it after the reply.
class FileExistService : public QObject, public QRunnable, public BusinessResultListener {
    Q_OBJECT
public:
    FileExistService(QString token, FileEntity* entity);

    // The file's name in the cloud store: the file name of its bookPath, when
    // that is a name the library gives; empty otherwise.
    static QString makeCloudFileName(const FileEntity* entity);

    void run() override;
    void onSuccess(QByteArray body) override;
    void onFail(int code, QString message) override;

signals:
    void fileExist(SevenFile sevenFile, FileEntity* entity);
    void fileNotExist(QString cloudFileName, FileEntity* entity);
    void error(FileEntity* entity, QString message);

private:
    QString token;
    FileEntity* entity;
    QString cloudFileName;
};
