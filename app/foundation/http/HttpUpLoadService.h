#pragma once

#include <QByteArray>
#include <QMap>
#include <QNetworkReply>
#include <QObject>
#include <QString>

class ResultListener;
class TransferWatchdog;

// Sends text fields and files as multipart form data and blocks until the
// reply has ended; files are streamed from their open devices.
class HttpUpLoadService : public QObject {
    Q_OBJECT
public:
    explicit HttpUpLoadService(ResultListener* listener) : listener(listener) {}

    void fileUpLoad(QString url, QMap<QString, QString>* files, QMap<QString, QString>* fields);

    // A Content-Disposition parameter value: '"' and '\' escaped, CR and LF
    // dropped, so a name cannot end the header or the quoted string.
    static QString quoteDispositionValue(const QString& value);
    // Text fields travel as request headers as well: false for a value that
    // could end the header (CR, LF, NUL); otherwise the bytes to send, with
    // non-ASCII bytes percent-encoded.
    static bool headerValue(const QString& value, QByteArray* out);

private slots:
    void onProgress(qint64 bytesSent, qint64 bytesTotal);
    void finished(QNetworkReply* reply);

private:
    QNetworkReply* reply = nullptr;
    ResultListener* listener;
    TransferWatchdog* watchdog = nullptr;
    bool reported = false;
};
