#include "app/foundation/http/HttpDownLoadTask.h"

#include "app/foundation/http/HttpFileDownLoad.h"

#include <QCoreApplication>
#include <QEventLoop>

HttpDownLoadTask::HttpDownLoadTask(HttpRequest request, QString filePath, std::unique_ptr<ResultListener> listener)
    : request(std::move(request)), filePath(std::move(filePath)), listener(std::move(listener)) {
    setAutoDelete(true);
}

void HttpDownLoadTask::run() {
    {
        HttpFileDownLoad download(request, filePath, listener.get());
        QEventLoop loop;
        bool ended = false;  // a download refused before sending ends inside download()
        QObject::connect(&download, &HttpFileDownLoad::finished, &loop, [&] {
            ended = true;
            loop.quit();
        });
        download.download();
        if (!ended) loop.exec();
        // The network manager the downloader let go of after its reply.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    listener.reset();
}
