/*
 * Runs one blocking upload on a pool thread and frees the listener afterwards.
 */
#include "app/foundation/http/HttpUpLoadTask.h"

#include "app/foundation/http/HttpUpLoadService.h"

HttpUpLoadTask::HttpUpLoadTask(QString url, QMap<QString, QString> fields, QMap<QString, QString> files,
                               std::unique_ptr<ResultListener> listener)
    : url(std::move(url)), fields(std::move(fields)), files(std::move(files)), listener(std::move(listener)) {
    setAutoDelete(true);
}

void HttpUpLoadTask::run() {
    {
        // The service keeps a raw pointer to the listener, so it goes out of scope before the
        // reset.
        HttpUpLoadService service(listener.get());
        service.fileUpLoad(url, &files, &fields);
    }
    listener.reset();
}
