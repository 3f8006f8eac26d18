/*
 * Sends its request through HttpService, blocking the pool thread until the outcome is reported,
 * then frees the listener.
 */
#include "app/foundation/http/HttpTask.h"

#include "app/foundation/http/HttpService.h"

HttpTask::HttpTask(HttpRequest request, std::unique_ptr<ResultListener> listener)
    : request(std::move(request)), listener(std::move(listener)) {
    setAutoDelete(true);
}

void HttpTask::run() {
    HttpService service;
    service.send(request, listener.get());
    listener.reset();
}
