#include "app/foundation/http/HttpUpLoadService.h"

#include "app/foundation/http/HttpErrorMessage.h"
#include "app/foundation/http/NetworkSettings.h"
#include "app/foundation/http/ResultListener.h"
#include "app/foundation/http/TransferWatchdog.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QUrl>

namespace {

// RFC 7230 token characters.
bool isHeaderName(const QString& name) {
    if (name.isEmpty()) return false;
    for (const QChar c : name) {
        const ushort u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')
            || (u < 0x80 && QByteArrayLiteral("!#$%&'*+-.^_`|~").contains(char(u)));
        if (!ok) return false;
    }
    return true;
}

}  // namespace

bool HttpUpLoadService::headerValue(const QString& value, QByteArray* out) {
    const QByteArray utf8 = value.toUtf8();
    out->clear();
    for (const char ch : utf8) {
        const auto b = static_cast<unsigned char>(ch);
        if (b == '\r' || b == '\n' || b == 0) return false;
        if (b >= 0x80)
            *out += '%' + QByteArray::number(b, 16).toUpper();
        else
            *out += ch;
    }
    return true;
}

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
    // A file that cannot be read fails the upload before anything is sent.
    if (files) {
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
            auto* file = new QFile(it.value(), multiPart);
            file->open(QIODevice::ReadOnly);
            QHttpPart part;
            part.setHeader(QNetworkRequest::ContentDispositionHeader,
                           QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"")
                               .arg(quoteDispositionValue(it.key()),
                                    quoteDispositionValue(QFileInfo(it.value()).fileName())));
            part.setBodyDevice(file);
            multiPart->append(part);
        }
    }

    QNetworkRequest request(QUrl(url, QUrl::TolerantMode));
    if (fields) {
        for (auto it = fields->cbegin(); it != fields->cend(); ++it) {
            QByteArray value;
            if (isHeaderName(it.key()) && headerValue(it.value(), &value))
                request.setRawHeader(it.key().toUtf8(), value);
        }
    }

    QNetworkAccessManager manager;
    reply = manager.post(request, multiPart);
    multiPart->setParent(reply);
    watchdog = new TransferWatchdog(reply, NetworkSettings::transferTimeoutMs());
    watchdog->setParent(reply);
    QEventLoop loop;
    connect(reply, &QNetworkReply::uploadProgress, this, &HttpUpLoadService::onProgress);
    connect(&manager, &QNetworkAccessManager::finished, this, &HttpUpLoadService::finished);
    connect(&manager, &QNetworkAccessManager::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished()) loop.exec();
    if (!reported) finished(reply);
    delete reply;  // with the multipart, its files and the watchdog
    reply = nullptr;
    watchdog = nullptr;
}

void HttpUpLoadService::onProgress(qint64 bytesSent, qint64 bytesTotal) {
    if (listener) listener->onProgress(bytesSent, bytesTotal);
}

void HttpUpLoadService::finished(QNetworkReply* finishedReply) {
    if (finishedReply != reply || reported) return;
    reported = true;
    if (!listener) return;
    const QNetworkReply::NetworkError error = watchdog->error();
    if (error != QNetworkReply::NoError) {
        const QString text = watchdog->timedOut() ? HttpErrorMessage::makeMessage(error)
                                                  : HttpErrorMessage::makeReplyMessage(error, reply->readAll());
        listener->onFail(text.toUtf8());
        return;
    }
    listener->onSuccess(reply->readAll());
}
