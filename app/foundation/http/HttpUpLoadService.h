#pragma once

#include <QMap>
#include <QObject>
#include <QString>

class ResultListener;

// Sends text fields and files as multipart form data and blocks until the
// reply has ended under TransferLimits::upload() (HttpTransfer); files are streamed from
// their open devices. Exactly one final report to the listener (not owned).
class HttpUpLoadService : public QObject {
    Q_OBJECT
public:
    explicit HttpUpLoadService(ResultListener* listener) : listener(listener) {}

    void fileUpLoad(QString url, QMap<QString, QString>* files, QMap<QString, QString>* fields);

    // A Content-Disposition parameter value: '"' and '\' escaped, CR and LF
    // dropped, so a name cannot end the header or the quoted string.
    static QString quoteDispositionValue(const QString& value);

private slots:
    void onProgress(qint64 bytesSent, qint64 bytesTotal);

private:
    ResultListener* listener;
};
