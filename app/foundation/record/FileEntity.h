#pragma once

#include <QObject>
#include <QString>

// One shelf item: a book, font, image or mind map.
class FileEntity : public QObject, public QObjectUserData {
    Q_OBJECT
public:
    FileEntity();
    ~FileEntity() override;

    // Owner's id; "-1" for the guest shelf.
    QString userId;
    int categoryId = 0;
    // The server's book id; -1 while the server does not know the item, -10
    // for the add tile that closes every category's item list.
    int bookId = -1;
    QString bookName;
    // Relative to the library folder.
    QString bookPath;
    QString coverPath;
    QString author;
    QString publisher;
    // The server's "source": the platform code of the device that added it.
    QString source;
    // 2 font, 3 image, 4 mind map, 5 EPUB, 6 TXT, 0 any other file.
    int bookType = 0;
    // The name under which the server keeps the file.
    QString md5FileName;
    int isUpLoad = 0;
    int isDownLoad = 0;
    // Upload or download state shown on the tile, memory only: 0 none, 1 not
    // uploaded, 2 waiting for upload, 3 uploading, 4 upload failed, 6 waiting
    // for download, 7 download failed, 8 downloading.
    int transferStatus = 0;
    // 1 when the server marks the item deleted.
    int isDel = 0;
    // Time of the last change in milliseconds since the epoch.
    qint64 times = 0;
    // The MD5 of the cloud copy this device's file started from: the copy it
    // last downloaded or uploaded; empty when unknown. A map keeps its name
    // across saves, so this tells whether the cloud copy changed elsewhere.
    QString baseHash;
    // The MD5 of the record's cloud copy as the book sync reported it; memory only.
    QString cloudHash;
};
