#pragma once

#include "app/foundation/http/HttpRequest.h"
#include "app/foundation/http/ResultListener.h"

#include <QObject>
#include <QString>

#include <memory>

// Runs one download on the thread it was moved to. Owns the request, the
// listener and the downloader; after the final report it asks the thread to
// stop and frees itself with them as the thread ends.
class HttpDownLoadTask : public QObject {
    Q_OBJECT
public:
    HttpDownLoadTask(HttpRequest request, QString filePath, std::unique_ptr<ResultListener> listener);

public slots:
    void run();

signals:
    void done();

private slots:
    void finish();

private:
    HttpRequest request;
    QString filePath;
    std::unique_ptr<ResultListener> listener;
};
