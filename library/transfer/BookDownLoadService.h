#pragma once

#include "app/foundation/http/BusinessResultListener.h"
#include "library/transfer/SevenFile.h"

#include <QObject>
#include <QRunnable>
#include <QString>

#include <functional>

class FileEntity;

// Brings one shelf item's file into the book-file folder: adopts a valid file
// of its name that is already there, or fetches it by name from the resource
// host. The name is the last component of the item's bookPath and must be one
// the library gives; the file is adopted only when it holds what its name
// promises. A fetched file must also have the MD5 that the API server
// recorded when the book's file was uploaded (the existence check asked
// first): a TXT book's name does not tell its content, and it must pass the
// caller's check of its content, when one is given (a map must read). It is
// fetched beside the folder and replaces a file there only once it passed, so
// an earlier copy of a map stays whole when the cloud's is not. Then the
// thumbnail is written and the item points at the file (on the UI thread,
// with its row).
// The requests carry the current user's token, taken when the job is made (on
// the UI thread). Start it on a pool; it deletes itself after its last signal.
class BookDownLoadService : public QObject, public QRunnable, public BusinessResultListener {
    Q_OBJECT
public:
    // Whether a fetched file, at the path given, holds a content the item can have; any thread.
    using ContentCheck = std::function<bool(const QString& path)>;

    explicit BookDownLoadService(FileEntity* entity, ContentCheck readable = {});

    void run() override;
    void onSuccess(QByteArray body) override;
    void onFail(int code, QString message) override;
    void onProgress(qint64 done, qint64 total) override;

signals:
    void downLoadProgress(qint64 done, qint64 total, FileEntity* entity);
    void downLoadSuccess(FileEntity* entity);
    // The item, why, and the library-relative path it would have had.
    void downLoadFail(FileEntity* entity, QString message, QString relativePath);
    // The fetched map failed its checks; this device's earlier copy of it stays as it was.
    void downLoadUnreadable(FileEntity* entity, QString message);

private:
    // The stored file's record: fetches it (on the thread the job lives on).
    void fetch(const SevenFile& stored);
    void adopt();
    void fail(const QString& message);
    // Whether the fetched file is the book's content, whole.
    bool fetchedIsWhole() const;

    FileEntity* entity;
    ContentCheck readable;
    QString token;
    QString relativePath;
    QString absolutePath;
    // Where the fetch writes, under the same file name as absolutePath.
    QString fetchedPath;
    // The MD5 recorded for the book's file at its upload.
    QString recordedHash;
};
