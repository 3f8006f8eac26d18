#pragma once

#include <QObject>
#include <QString>

// A book of a user that still has to be uploaded or downloaded.
class BookTask : public QObject, public QObjectUserData {
    Q_OBJECT
public:
    static constexpr int DownloadType = 2;

    BookTask();
    ~BookTask() override;

    QString userId;
    int bookId = 0;
    // DownloadType, or any other value for an upload.
    int type = 0;
    int status = 0;
    // Milliseconds since the epoch.
    qint64 times = 0;
};
