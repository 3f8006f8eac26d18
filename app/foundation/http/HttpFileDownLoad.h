#pragma once

#include "app/foundation/http/HttpRequest.h"

#include <QObject>
#include <QString>

class HttpTransfer;
class QFile;
class QNetworkAccessManager;
class QNetworkReply;
class ResultListener;

// Streams a GET into a local file on the calling thread, which must run an
// event loop. The body goes to "<filePath>.part" through a bounded buffer and
// replaces filePath, in one rename, only when HttpTransfer has judged it whole:
// a failed download never destroys an earlier good file, and a partial file
// never passes for a downloaded one. Exactly one final report to the listener
// (not owned), then finished().
class HttpFileDownLoad : public QObject {
    Q_OBJECT
public:
    // request.url is fetched under request.limits; its headers are sent.
    HttpFileDownLoad(HttpRequest request, QString filePath, ResultListener* listener);
    // A plain download with TransferLimits::download().
    HttpFileDownLoad(QString url, QString filePath, ResultListener* listener);
    ~HttpFileDownLoad() override;

    void download();

signals:
    // After the final report.
    void finished();

private slots:
    void onProgress(qint64 received, qint64 total);
    void transferEnded();

private:
    QString partPath() const;
    void discardPart();
    void fail(const QString& text);

    HttpRequest request;
    QString filePath;
    ResultListener* listener;
    QFile* file = nullptr;
    QNetworkAccessManager* manager = nullptr;
    QNetworkReply* reply = nullptr;
    HttpTransfer* transfer = nullptr;
};
