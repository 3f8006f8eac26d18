#include "app/foundation/http/HttpService.h"

#include "app/foundation/http/DataEncryptionService.h"
#include "app/foundation/http/HttpErrorMessage.h"
#include "app/foundation/http/NetworkSettings.h"
#include "app/foundation/http/ResultListener.h"
#include "app/foundation/http/TransferWatchdog.h"

#include <QDebug>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScopedPointer>
#include <QUrl>

void HttpService::post(Parameter* parameter, ParameterType type, DataEncryptionService* signer,
                       ResultListener* listener) {
    QNetworkRequest request(QUrl(parameter->url ? *parameter->url : QString(), QUrl::TolerantMode));
    // The signer sees the finished body and adds its headers before they are applied.
    if (signer) signer->encrypt(parameter);
    if (parameter->headers) {
        for (auto it = parameter->headers->cbegin(); it != parameter->headers->cend(); ++it)
            request.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
    }

    QNetworkAccessManager manager;
    const QByteArray bytes = parameter->body ? parameter->body->toUtf8() : QByteArray();
    switch (type) {
    case Parameter::Json:
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        request.setHeader(QNetworkRequest::ContentLengthHeader, bytes.size());
        break;
    case Parameter::Form:
    case Parameter::ReadyForm:
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
        request.setHeader(QNetworkRequest::ContentLengthHeader, bytes.size());
        break;
    default:
        break;
    }

    QScopedPointer<QNetworkReply> reply(manager.post(request, bytes));
    TransferWatchdog watchdog(reply.data(), NetworkSettings::transferTimeoutMs());
    QEventLoop loop;
    QObject::connect(reply.data(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished()) loop.exec();

    const QNetworkReply::NetworkError error = watchdog.error();
    if (error != QNetworkReply::NoError) {
        const QString text = watchdog.timedOut() ? HttpErrorMessage::makeMessage(error)
                                                 : HttpErrorMessage::makeReplyMessage(error, reply->readAll());
        qDebug().noquote() << "http error result : " + text;
        if (listener) listener->onFail(text.toUtf8());
        return;
    }
    const QByteArray body = reply->readAll();
    if (listener) listener->onSuccess(body);
}
