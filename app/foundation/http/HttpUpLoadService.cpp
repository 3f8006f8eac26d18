/*
 * Posts text fields and files as one multipart form and waits in a local event loop, so the result
 * reaches the listener before fileUpLoad returns. HttpTransfer::prepare may refuse the request and
 * an unreadable file may end it, both before the post. After that the parts are built, the fields
 * are repeated as headers, and HttpTransfer decides when the exchange has ended and whether it
 * failed.
 */
#include "app/foundation/http/HttpUpLoadService.h"

#include "app/foundation/http/HttpErrorMessage.h"
#include "app/foundation/http/HeaderField.h"
#include "app/foundation/http/HttpTransfer.h"
#include "app/foundation/http/ResultListener.h"
#include "app/foundation/http/SecretRoute.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QScopedPointer>
#include <QUrl>

// One pass over the input, so a backslash added here is not escaped again: a"b becomes a\"b.
QString HttpUpLoadService::quoteDispositionValue(const QString& value) {
    QString out;
    for (const QChar c : value) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) continue;
        if (c == QLatin1Char('"') || c == QLatin1Char('\\')) out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

void HttpUpLoadService::fileUpLoad(QString url, QMap<QString, QString>* files, QMap<QString, QString>* fields) {
    QNetworkRequest request;
    // The fields go out as headers too: a "token" among them is a token header.
    const bool token = fields && SecretRoute::hasToken(*fields);
    const QString refused = HttpTransfer::prepare(url, {}, &request, token);
    // An empty text is the go-ahead; anything else is the reason handed to the listener.
    if (!refused.isEmpty()) {
        if (listener) listener->onFail(refused.toUtf8());
        return;
    }
    // A file that cannot be read fails the upload before anything is sent.
    if (files) {
        // A range loop over a QMap gives its values, here the paths; the keys are the form names.
        for (const QString& path : *files) {
            QFile probe(path);
            if (!probe.open(QIODevice::ReadOnly)) {
                if (listener) listener->onFail(HttpErrorMessage::makeLocalFileMessage().toUtf8());
                return;
            }
        }
    }

    auto* multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    if (fields) {
        for (auto it = fields->cbegin(); it != fields->cend(); ++it) {
            QHttpPart part;
            part.setHeader(QNetworkRequest::ContentDispositionHeader,
                           QStringLiteral("form-data; name=\"%1\"").arg(quoteDispositionValue(it.key())));
            part.setBody(it.value().toUtf8());
            multiPart->append(part);
        }
    }
    if (files) {
        for (auto it = files->cbegin(); it != files->cend(); ++it) {
            // setBodyDevice does not take ownership, and the device must stay open until the reply
            // is done, so the file is made a child of the multipart.
            auto* file = new QFile(it.value(), multiPart);
            file->open(QIODevice::ReadOnly);
            QHttpPart part;
            // The two-argument arg() fills both places at once, so a "%2" inside the key is not
            // taken for a placeholder.
            part.setHeader(QNetworkRequest::ContentDispositionHeader,
                           QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"")
                               .arg(quoteDispositionValue(it.key()),
                                    quoteDispositionValue(QFileInfo(it.value()).fileName())));
            part.setBodyDevice(file);
            multiPart->append(part);
        }
    }

    // The fields travel as headers as well (the server reads "token" and
    // "sign" there); one that is not header-safe goes as a form part only.
    if (fields) {
        for (auto it = fields->cbegin(); it != fields->cend(); ++it) {
            QByteArray value;
            if (HeaderField::isName(it.key()) && HeaderField::value(it.value(), &value))
                request.setRawHeader(it.key().toLatin1(), value);
        }
    }

    QNetworkAccessManager manager;
    // Locals are destroyed in reverse order: the transfer goes before the reply it works on, and
    // the reply before its manager.
    QScopedPointer<QNetworkReply> reply(manager.post(request, multiPart));
    multiPart->setParent(reply.data());  // deleted with the reply, with its files
    connect(reply.data(), &QNetworkReply::uploadProgress, this, &HttpUpLoadService::onProgress);
    HttpTransfer transfer(reply.data(), TransferLimits::upload());
    QEventLoop loop;
    connect(&transfer, &HttpTransfer::ended, &loop, &QEventLoop::quit);
    // The transfer may have ended before the connection above was made; the loop would then wait
    // for a signal that has already gone by.
    if (!transfer.hasEnded()) loop.exec();
    // Without a listener the upload still runs to its end; its result is dropped.
    if (!listener) return;
    const QString failure = transfer.failureText();
    if (failure.isEmpty())
        listener->onSuccess(transfer.body());
    else
        listener->onFail(failure.toUtf8());
}

void HttpUpLoadService::onProgress(qint64 bytesSent, qint64 bytesTotal) {
    if (listener) listener->onProgress(bytesSent, bytesTotal);
}
