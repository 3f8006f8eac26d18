#pragma once

#include "library/transfer/SevenFile.h"

#include <QObject>
#include <QRunnable>
#include <QString>

class FileEntity;

// Puts one item's file into the cloud store through the cloud-storage kit:
// the block upload with progress, under the upload token the API server
// issued for the item (BookUploadTokenQiNiuService). The stored file must be
// the item's own: its MD5 (the store's answer) that of the local file, which
// goes on to the confirmation. Holds its pool thread for the whole transfer.
// Start it on FileUpLoadService's pool; it deletes itself after its last
// signal.
class BookQINiuUpLoadService : public QObject, public QRunnable {
    Q_OBJECT
public:
    BookQINiuUpLoadService(FileEntity* entity, QString cloudFileName, QString uploadToken);

    void run() override;

    // Called by the kit on the upload thread as a block progresses.
    void blockProgress(int blockSize, qint64 blockDone);

signals:
    void upLoadProgress(qint64 done, qint64 total, FileEntity* entity);
    void upLoadSuccess(SevenFile sevenFile, FileEntity* entity);
    void upLoadFail(FileEntity* entity, QString message);

private:
    void upload();

    FileEntity* entity;
    QString cloudFileName;
    QString uploadToken;
    QString path;
    // Bytes of the blocks completed so far, and the file's size.
    qint64 completed = 0;
    qint64 fileSize = 0;
};
