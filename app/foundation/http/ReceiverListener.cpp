#include "app/foundation/http/ReceiverListener.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

ReceiverListener::ReceiverListener(QObject* receiver, ReceiverCallbacks callbacks)
    : receiver(receiver), mailbox(new QObject()),
      callbacks(std::make_shared<const ReceiverCallbacks>(std::move(callbacks))) {
    if (receiver && receiver->thread() != mailbox->thread()) mailbox->moveToThread(receiver->thread());
}

ReceiverListener::~ReceiverListener() {
    // Queued after every delivery, so it runs after them.
    mailbox->deleteLater();
}

void ReceiverListener::onSuccess(QByteArray body) {
    deliver([body](const ReceiverCallbacks& c) {
        if (c.success) c.success(body);
    });
}

void ReceiverListener::onFail(int code, QString message) {
    const FailureCode failure = failureCodeOf(code);
    deliver([failure, message](const ReceiverCallbacks& c) {
        if (c.failure) c.failure(failure, message);
    });
}

void ReceiverListener::onProgress(qint64 done, qint64 total) {
    deliver([done, total](const ReceiverCallbacks& c) {
        if (c.progress) c.progress(done, total);
    });
}

void ReceiverListener::deliver(std::function<void(const ReceiverCallbacks&)> call) {
    // The receiver is looked at on its own thread only, where it is deleted,
    // so it cannot go away between the check and the call.
    QMetaObject::invokeMethod(
        mailbox,
        [receiver = receiver, callbacks = callbacks, call = std::move(call)] {
            if (receiver) call(*callbacks);
        },
        Qt::QueuedConnection);
}
