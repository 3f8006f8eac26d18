#pragma once

#include "app/foundation/http/HttpRequest.h"
#include "app/foundation/http/ResultListener.h"

#include <QRunnable>
#include <QString>

#include <memory>

// One download on a thread of the download pool. Owns the request and the
// listener; runs the downloader in a local event loop until its final report,
// then frees the downloader's objects and the listener before run() returns,
// and the pool deletes the task.
class HttpDownLoadTask : public QRunnable {
public:
    HttpDownLoadTask(HttpRequest request, QString filePath, std::unique_ptr<ResultListener> listener);

    void run() override;

private:
    HttpRequest request;
    QString filePath;
    std::unique_ptr<ResultListener> listener;
};
