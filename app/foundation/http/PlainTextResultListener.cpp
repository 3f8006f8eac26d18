#include "app/foundation/http/PlainTextResultListener.h"

#include "app/foundation/http/AbstractBusinessResultListener.h"
#include "app/foundation/http/FailureCode.h"

void PlainTextResultListener::onFail(QByteArray error) {
    // Up to the first zero byte, as a C string would read it.
    if (listener) listener->onFail(codeOf(FailureCode::DataFormat), QString::fromUtf8(error.constData()));
}
