#include "app/foundation/http/HttpFileDownLoad.h"

#include "app/foundation/http/HttpErrorMessage.h"
#include "app/foundation/http/NetworkSettings.h"
#include "app/foundation/http/ResultListener.h"
#include "app/foundation/http/TransferWatchdog.h"

#include <QDebug>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QUrl>

HttpFileDownLoad::HttpFileDownLoad(QString url, QString filePath, ResultListener* listener)
    : url(std::move(url)), filePath(std::move(filePath)), listener(listener) {}

HttpFileDownLoad::~HttpFileDownLoad() {
    delete file;
    delete manager;
}

QString HttpFileDownLoad::partPath() const {
    return filePath + QStringLiteral(".part");
}

void HttpFileDownLoad::download() {
    manager = new QNetworkAccessManager();
    file = new QFile(partPath());
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qDebug().noquote() << "File open fail : " << file->error() << filePath;
        fail(HttpErrorMessage::makeLocalFileMessage());
        return;
    }

    QNetworkRequest request(QUrl(url, QUrl::TolerantMode));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
    reply = manager->get(request);
    watchdog = new TransferWatchdog(reply, NetworkSettings::transferTimeoutMs());
    watchdog->setParent(reply);
    connect(reply, &QNetworkReply::downloadProgress, this, &HttpFileDownLoad::onProgress);
    connect(reply, &QNetworkReply::readyRead, this, &HttpFileDownLoad::readContent);
    connect(manager, &QNetworkAccessManager::finished, this, &HttpFileDownLoad::replyFinished);
    connect(reply, &QNetworkReply::errorOccurred, this, &HttpFileDownLoad::onError);
}

void HttpFileDownLoad::onProgress(qint64 received, qint64 total) {
    if (listener) listener->onProgress(received, total);
}

void HttpFileDownLoad::readContent() {
    const QByteArray chunk = reply->readAll();
    if (!file->isOpen() || chunk.isEmpty()) return;
    if (file->write(chunk) != chunk.size()) {
        writeFailed = true;
        reply->abort();
    }
}

void HttpFileDownLoad::onError(QNetworkReply::NetworkError) {
    discardPart();
}

void HttpFileDownLoad::replyFinished(QNetworkReply* finishedReply) {
    if (finishedReply != reply) return;
    QByteArray rest = reply->readAll();
    const QNetworkReply::NetworkError error = watchdog->error();
    manager->deleteLater();
    manager = nullptr;  // the reply goes with its manager

    if (writeFailed) {
        discardPart();
        fail(HttpErrorMessage::makeLocalFileMessage());
        return;
    }
    if (error != QNetworkReply::NoError) {
        discardPart();
        fail(HttpErrorMessage::makeMessage(error));
        return;
    }
    const bool written = rest.isEmpty() || file->write(rest) == rest.size();
    const bool flushed = file->flush();
    file->close();
    if (!written || !flushed
        || (QFile::exists(filePath) && !QFile::remove(filePath))
        || !QFile::rename(partPath(), filePath)) {
        discardPart();
        fail(HttpErrorMessage::makeLocalFileMessage());
        return;
    }
    if (listener) listener->onSuccess(rest);
    emit finished();
}

void HttpFileDownLoad::discardPart() {
    if (file->isOpen()) file->close();
    QFile::remove(partPath());
}

void HttpFileDownLoad::fail(const QString& text) {
    if (listener) listener->onFail(text.toUtf8());
    emit finished();
}
