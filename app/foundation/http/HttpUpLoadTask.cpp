#include "app/foundation/http/HttpUpLoadTask.h"

#include "app/foundation/http/HttpUpLoadService.h"
#include "app/foundation/http/ResultListener.h"

HttpUpLoadTask::HttpUpLoadTask(QString url, QMap<QString, QString>* files, QMap<QString, QString>* fields,
                               ResultListener* listener)
    : url(std::move(url)), files(files), fields(fields), listener(listener) {
    setAutoDelete(true);
}

HttpUpLoadTask::~HttpUpLoadTask() {
    delete files;
    delete fields;
    delete listener;
}

void HttpUpLoadTask::run() {
    {
        HttpUpLoadService service(listener);
        service.fileUpLoad(url, files, fields);
    }
    delete listener;
    listener = nullptr;
}
