#pragma once

#include "app/foundation/http/AbstractBusinessResultListener.h"
#include "app/foundation/http/FailureCode.h"

#include <QPointer>

#include <functional>
#include <memory>

class QObject;

// Carries the outcome of a request to a receiver (a window, a dialog, a job
// object) as values, by queued calls on the receiver's own thread, and only
// while the receiver exists: a reply that arrives after its dialog has closed
// calls nothing. Each callback may be left empty.
//
// Make it on the receiver's thread and hand it to the request layer like any
// business listener (wrapped in JsonResultListener by AbstractService::start):
//
//     start(url, parameters, headers, new ReceiverListener(this, {
//         [this](QByteArray body) { showBooks(body); },
//         [this](FailureCode code, QString message) { showFailure(code, message); }}));
struct ReceiverCallbacks {
    std::function<void(QByteArray body)> success{};
    std::function<void(FailureCode code, QString message)> failure{};
    std::function<void(qint64 done, qint64 total)> progress{};
};

class ReceiverListener : public AbstractBusinessResultListener {
public:
    ReceiverListener(QObject* receiver, ReceiverCallbacks callbacks);
    ~ReceiverListener() override;

    void onSuccess(QByteArray body) override;
    // The one place the listener interface's int code becomes a FailureCode.
    void onFail(int code, QString message) override;
    void onProgress(qint64 done, qint64 total) override;

private:
    void deliver(std::function<void(const ReceiverCallbacks&)> call);

    QPointer<QObject> receiver;
    // Lives on the receiver's thread and takes the queued calls, so that no
    // call is ever posted to a receiver that may be going away; it deletes
    // itself after the last of them.
    QObject* mailbox;
    std::shared_ptr<const ReceiverCallbacks> callbacks;
};
