#pragma once

#include "app/foundation/http/ResultListener.h"

#include <QMap>
#include <QObject>
#include <QRunnable>
#include <QString>

#include <memory>

// One multipart upload on a request-pool thread; owns its fields, files and
// listener, which is called once and freed before run() returns.
class HttpUpLoadTask : public QObject, public QRunnable {
    Q_OBJECT
public:
    HttpUpLoadTask(QString url, QMap<QString, QString> fields, QMap<QString, QString> files,
                   std::unique_ptr<ResultListener> listener);

    void run() override;

private:
    QString url;
    QMap<QString, QString> fields;
    QMap<QString, QString> files;
    std::unique_ptr<ResultListener> listener;
};
