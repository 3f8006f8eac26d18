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
    enum class Ask {
        // Whether the store holds this device's copy, which an upload then
        // adopts: asked with the MD5 of that copy, and a stored file of other
        // content is not it (under a TXT book's name, the MD5 of the file it
        // was converted from, another user may have stored other text first).
        Adopt,
        // The content the user's book holds (for a map, its latest): the MD5
        // recorded at its upload, which a download must have.
        Held,
    };

    FileExistService(QString token, FileEntity* entity, Ask ask = Ask::Adopt);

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
    Ask ask;
    // The MD5 of this device's copy, for an adoption.
    QString ownHash;
};
