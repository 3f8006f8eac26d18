#pragma once

#include "app/foundation/http/BusinessResultListener.h"
#include "app/foundation/http/BusinessService.h"

#include <QString>

// A self-contained downloader that reports by signals, each carrying the
// caller's tag back unchanged. Signals are emitted on the download's thread;
// the object must outlive the download.
class FileDownLoadService : public BusinessService, public BusinessResultListener {
    Q_OBJECT
public:
    FileDownLoadService(QString url, QString filePath, QString tag);

    // Reports success at once when the file already exists.
    void startDownload();

    void onSuccess(QByteArray body) override;
    void onFail(int code, QString message) override;
    void onProgress(qint64 done, qint64 total) override;

signals:
    void downLoadProgress(qint64 done, qint64 total, QString url, QString filePath, QString tag);
    void downLoadSuccess(QString url, QString filePath, QString tag);
    void downLoadFail(QString url, QString filePath, QString tag, QString message);

private:
    QString filePath;
    QString url;
    QString tag;
};
