#include "app/foundation/http/HttpDownLoadTask.h"

#include "app/foundation/http/HttpFileDownLoad.h"
#include "app/foundation/http/ResultListener.h"

HttpDownLoadTask::HttpDownLoadTask(QString filePath, QString url, ResultListener* listener)
    : filePath(std::move(filePath)), url(std::move(url)), listener(listener) {}

HttpDownLoadTask::~HttpDownLoadTask() {
    delete listener;
}

void HttpDownLoadTask::run() {
    auto* download = new HttpFileDownLoad(url, filePath, listener);
    download->setParent(this);
    connect(download, &HttpFileDownLoad::finished, this, &HttpDownLoadTask::finish);
    download->download();
}

void HttpDownLoadTask::finish() {
    // Deferred deletes run as the thread ends, after the current call returns.
    deleteLater();
    emit done();
}
