/*
 * Sends one request and blocks until its outcome has been reported. send lets the signer work
 * first, has HttpTransfer check the address and headers, starts the reply and spins a local event
 * loop until the transfer has ended. post only packs a Parameter into an HttpRequest and goes
 * through send. The signer gets pointers to the url, body and headers, so whatever reads them must
 * come after it.
 */
#include "app/foundation/http/HttpService.h"

#include "app/foundation/http/DataEncryptionService.h"
#include "app/foundation/http/HttpTransfer.h"
#include "app/foundation/http/ResultListener.h"

#include <QDebug>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScopedPointer>

namespace {

// A non-empty failure text decides the outcome, and body is then ignored. A failure is logged even
// when there is no listener.
void report(ResultListener* listener, const QString& failure, const QByteArray& body) {
    if (!failure.isEmpty()) {
        qDebug().noquote() << "http error result : " + failure;
        if (listener) listener->onFail(failure.toUtf8());
    } else if (listener) {
        listener->onSuccess(body);
    }
}

}  // namespace

void HttpService::send(HttpRequest& request, ResultListener* listener) {
    if (request.signer) {
        // The signer sees the finished body and adds its headers before they are applied.
        Parameter parameter(&request.url, &request.body);
        parameter.headers = &request.headers;
        request.signer->encrypt(&parameter);
    }
    QNetworkRequest networkRequest;
    const QString refused = HttpTransfer::prepare(request.url, request.headers, &networkRequest, request.carriesSecret);
    if (!refused.isEmpty()) return report(listener, refused, {});

    // Converted once, so that Content-Length counts the bytes sent and not the characters: é is
    // one character but two bytes.
    const QByteArray bytes = request.body.toUtf8();
    switch (request.type) {
    case Parameter::Json:
        networkRequest.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        networkRequest.setHeader(QNetworkRequest::ContentLengthHeader, bytes.size());
        break;
    case Parameter::Form:
    case Parameter::ReadyForm:
        networkRequest.setHeader(QNetworkRequest::ContentTypeHeader,
                                 QStringLiteral("application/x-www-form-urlencoded"));
        networkRequest.setHeader(QNetworkRequest::ContentLengthHeader, bytes.size());
        break;
    // No content headers are set here for another type; those already applied from request.headers
    // stand.
    default:
        break;
    }

    // Declared before the reply so that it outlives it: locals are destroyed in reverse order, the
    // transfer before the reply and the reply before the manager.
    QNetworkAccessManager manager;
    QScopedPointer<QNetworkReply> reply(request.method == "GET"    ? manager.get(networkRequest)
                                        : request.method == "POST" ? manager.post(networkRequest, bytes)
                                                                   : manager.sendCustomRequest(networkRequest,
                                                                                               request.method, bytes));
    HttpTransfer transfer(reply.data(), request.limits);
    // Set before the loop runs, so the first chunk already goes to the listener and is not kept in
    // memory.
    if (listener && listener->readsBodyInChunks())
        transfer.readChunks([listener](const QByteArray& chunk) { listener->onBodyChunk(chunk); });
    QEventLoop loop;
    QObject::connect(&transfer, &HttpTransfer::ended, &loop, &QEventLoop::quit);
    // If the transfer has already ended, its signal will not come again and exec would wait for a
    // quit that never arrives.
    if (!transfer.hasEnded()) loop.exec();
    report(listener, transfer.failureText(), transfer.body());
}

void HttpService::post(Parameter* parameter, ParameterType type, DataEncryptionService* signer,
                       ResultListener* listener) {
    HttpRequest request;
    // A null url or body counts as empty text. A url still empty after signing has no http scheme,
    // so prepare refuses it and the listener gets the failure.
    request.url = parameter->url ? *parameter->url : QString();
    request.body = parameter->body ? *parameter->body : QString();
    request.type = type;
    request.signer = signer;
    if (parameter->headers) request.headers = *parameter->headers;
    send(request, listener);
    // The signer's headers reach the caller's map, as they would have in place.
    if (parameter->headers) *parameter->headers = request.headers;
}
