/*
 * Turns the outcome of a request into calls on the wrapped business listener. A reply body is
 * parsed and judged by its status; an error text is parsed for its code and message. Text that
 * does not parse is reported as a data format failure instead.
 */
#include "app/foundation/http/JsonResultListener.h"

#include "app/foundation/http/AbstractBusinessResultListener.h"
#include "app/foundation/http/FailureCode.h"
#include "app/foundation/http/JsonService.h"

#include <QDebug>

namespace {
const char kDataFormatError[] = "data format error !!";
}

void JsonResultListener::onSuccess(QByteArray body) {
    if (!listener) return;
    JsonService json;
    if (!json.parse(body)) {
        listener->onFail(codeOf(FailureCode::DataFormat), QString::fromLatin1(kDataFormatError));
        return;
    }
    // A missing or non-numeric status reads as -1, so a reply of {} fails with code -1 and an
    // empty message.
    const int status = json.getInt(QStringLiteral("statusCode"));
    if (status == 900)
        listener->onSuccess(body);
    else
        listener->onFail(status, json.getString(QStringLiteral("msg")));
}

void JsonResultListener::onFail(QByteArray error) {
    qDebug().noquote() << "JsonResultListener::onFail : " + QString::fromUtf8(error);
    if (!listener) return;
    JsonService json;
    if (!json.parse(error)) {
        listener->onFail(codeOf(FailureCode::DataFormat), QString::fromLatin1(kDataFormatError));
        return;
    }
    listener->onFail(json.getInt(QStringLiteral("code")), json.getString(QStringLiteral("msg")));
}

void JsonResultListener::onProgress(qint64 done, qint64 total) {
    if (listener) listener->onProgress(done, total);
}
