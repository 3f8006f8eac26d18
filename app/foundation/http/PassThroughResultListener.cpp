/*
 * Forwards bodies and progress unchanged to the wrapped listener, and drops them when that pointer
 * is null.
 */
#include "app/foundation/http/PassThroughResultListener.h"

#include "app/foundation/http/AbstractBusinessResultListener.h"

void PassThroughResultListener::onSuccess(QByteArray body) {
    if (listener) listener->onSuccess(body);
}

void PassThroughResultListener::onProgress(qint64 done, qint64 total) {
    if (listener) listener->onProgress(done, total);
}
