#include "app/foundation/http/JsonResultListener.h"

#include "app/foundation/http/AbstractBusinessResultListener.h"
#include "app/foundation/http/FailureCode.h"
#include "app/foundation/http/JsonService.h"

#include <QDebug>
#include <QObject>

namespace {
const char kDataFormatError[] = "data format error !!";
}

JsonResultListener::~JsonResultListener() {
    // A listener that is also a QObject (a job) has just emitted queued signals
    // whose receivers may still use it: it goes on its own thread, after them.
    if (auto* object = dynamic_cast<QObject*>(listener))
        object->deleteLater();
    else
        delete listener;
}

void JsonResultListener::onSuccess(QByteArray body) {
    if (!listener) return;
    JsonService json;
    if (!json.parse(body)) {
        listener->onFail(codeOf(FailureCode::DataFormat), QString::fromLatin1(kDataFormatError));
        return;
    }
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
