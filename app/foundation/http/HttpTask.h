#pragma once

#include "app/foundation/http/HttpRequest.h"
#include "app/foundation/http/ResultListener.h"

#include <QObject>
#include <QRunnable>

#include <memory>

// One request on a request-pool thread. Owns the request and the listener; the
// listener is called once and freed on the pool thread before run() returns,
// and the pool then deletes the task.
class HttpTask : public QObject, public QRunnable {
    Q_OBJECT
public:
    HttpTask(HttpRequest request, std::unique_ptr<ResultListener> listener);

    void run() override;

private:
    HttpRequest request;
    std::unique_ptr<ResultListener> listener;
};
