#pragma once

#include "app/foundation/http/ListenerOwner.h"
#include "app/foundation/http/ResultListener.h"

// Judges an API-server reply by its envelope ("statusCode" 900 is success) and
// reads code and message back out of a transport error text. Owns the business
// listener it wraps; one that is a QObject is deleted later on its own thread,
// which therefore needs an event loop.
class JsonResultListener : public ResultListener {
public:
    explicit JsonResultListener(AbstractBusinessResultListener* listener) : listener(listener) {}

    void onSuccess(QByteArray body) override;
    void onFail(QByteArray error) override;
    void onProgress(qint64 done, qint64 total) override;

private:
    ListenerOwner listener;
};
