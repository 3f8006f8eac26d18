#include "app/foundation/http/HttpDownLoadTask.h"

#include "app/foundation/http/HttpFileDownLoad.h"

HttpDownLoadTask::HttpDownLoadTask(HttpRequest request, QString filePath, std::unique_ptr<ResultListener> listener)
    : request(std::move(request)), filePath(std::move(filePath)), listener(std::move(listener)) {}

void HttpDownLoadTask::run() {
    auto* download = new HttpFileDownLoad(request, filePath, listener.get());
    download->setParent(this);
    connect(download, &HttpFileDownLoad::finished, this, &HttpDownLoadTask::finish);
    download->download();
}

void HttpDownLoadTask::finish() {
    // Deferred deletes run as the thread ends, after the current call returns.
    deleteLater();
    emit done();
}
