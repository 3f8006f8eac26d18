#pragma once

#include "app/foundation/http/BusinessResultListener.h"
#include "library/transfer/SevenFile.h"

#include <QObject>
#include <QRunnable>
#include <QString>

class FileEntity;

// Brings one shelf item's file into the book-file folder: adopts a valid file
// of its name that is already there, or fetches it by name from the resource
// host. The name is the last component of the item's bookPath and must be one
// the library gives; the file is adopted only when it holds what its name
// promises. A fetched file must also have the MD5 that the API server
// recorded when the book's file was uploaded (the existence check asked
// first): a TXT book's name does not tell its content. Then the thumbnail is
// written and the item points at the file (on the UI thread, with its row).
// The requests carry the current user's token, taken when the job is made (on
// the UI thread). Start it on a pool; it deletes itself after its last signal.
class BookDownLoadService : public QObject, public QRunnable, public BusinessResultListener {
    Q_OBJECT
public:
    explicit BookDownLoadService(FileEntity* entity);

    void run() override;
    void onSuccess(QByteArray body) override;
    void onFail(int code, QString message) override;
    void onProgress(qint64 done, qint64 total) override;

signals:
    void downLoadProgress(qint64 done, qint64 total, FileEntity* entity);
    void downLoadSuccess(FileEntity* entity);
    // The item, why, and the library-relative path it would have had.
    void downLoadFail(FileEntity* entity, QString message, QString relativePath);

private:
    // The stored file's record: fetches it (on the thread the job lives on).
    void fetch(const SevenFile& stored);
    void adopt();
    void fail(const QString& message);

    FileEntity* entity;
    QString token;
    QString relativePath;
    QString absolutePath;
    // The MD5 recorded for the book's file at its upload.
    QString recordedHash;
};
