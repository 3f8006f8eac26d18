#pragma once

#include <QNetworkReply>
#include <QObject>
#include <QString>

class QFile;
class QNetworkAccessManager;
class ResultListener;
class TransferWatchdog;

// Streams a GET into a local file on the calling thread, which must run an
// event loop. The body goes to "<filePath>.part" and replaces filePath only
// when complete, so a failed download never destroys an earlier good file and
// a partial file never passes for a downloaded one. Exactly one final report.
class HttpFileDownLoad : public QObject {
    Q_OBJECT
public:
    HttpFileDownLoad(QString url, QString filePath, ResultListener* listener);
    ~HttpFileDownLoad() override;

    void download();

signals:
    // After the final report.
    void finished();

private slots:
    void onProgress(qint64 received, qint64 total);
    void readContent();
    void replyFinished(QNetworkReply* reply);
    void onError(QNetworkReply::NetworkError error);

private:
    QString partPath() const;
    void discardPart();
    void fail(const QString& text);

    QString url;
    QString filePath;
    ResultListener* listener;
    QFile* file = nullptr;
    QNetworkReply* reply = nullptr;
    QNetworkAccessManager* manager = nullptr;
    TransferWatchdog* watchdog = nullptr;
    bool writeFailed = false;
};
