#pragma once

#include "app/foundation/http/BusinessResultListener.h"
#include "library/transfer/SevenFile.h"

#include <QObject>
#include <QRunnable>
#include <QString>

class FileEntity;

// Asks whether the cloud store already holds the item's file. An upload asks
// with the MD5 of its own copy and takes a stored file for its own only when
// it has that content: under a TXT book's name (the MD5 of the file it was
// converted from) another user may have stored other text first. A download
// asks for the content its user's book was confirmed with, whose MD5 the
// downloaded file must have. Start it on a pool; the request deletes it after
// the reply.
class FileExistService : public QObject, public QRunnable, public BusinessResultListener {
    Q_OBJECT
public:
    enum class Asker { Upload, Download };

    FileExistService(QString token, FileEntity* entity, Asker asker = Asker::Upload);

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
    // Reports without a request; no request owns the job then.
    void failAlone(const QString& message);

    QString token;
    FileEntity* entity;
    QString cloudFileName;
    Asker asker;
    // The MD5 of the upload's own copy.
    QString ownHash;
};
