#include "app/foundation/http/PlainTextResultListener.h"

#include "app/foundation/http/AbstractBusinessResultListener.h"

void PlainTextResultListener::onFail(QByteArray error) {
    // Up to the first zero byte, as a C string would read it.
    if (listener) listener->onFail(1, QString::fromUtf8(error.constData()));
}
