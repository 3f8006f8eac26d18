#pragma once

#include <QMap>
#include <QObject>
#include <QRunnable>
#include <QString>

class ResultListener;

// One multipart upload on a request-pool thread; owns both maps and the
// listener.
class HttpUpLoadTask : public QObject, public QRunnable {
    Q_OBJECT
public:
    HttpUpLoadTask(QString url, QMap<QString, QString>* files, QMap<QString, QString>* fields,
                   ResultListener* listener);
    ~HttpUpLoadTask() override;

    void run() override;

private:
    QString url;
    QMap<QString, QString>* files;
    QMap<QString, QString>* fields;
    ResultListener* listener;
};
