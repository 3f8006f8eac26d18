/*
 * Downloads into a .part file and renames it onto the target path once the transfer is judged
 * good. download prepares the request, opens the part file, starts the reply and hands both to an
 * HttpTransfer, which writes the chunks and signals when it has ended; transferEnded then settles
 * the outcome. A refusal or a failed open is reported from inside download itself, so finished
 * must be connected before download is called.
 */
#include "app/foundation/http/HttpFileDownLoad.h"

#include "app/foundation/http/HttpErrorMessage.h"
#include "app/foundation/http/HttpTransfer.h"
#include "app/foundation/http/ResultListener.h"

#include <QDebug>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <cstdio>

HttpFileDownLoad::HttpFileDownLoad(HttpRequest request, QString filePath, ResultListener* listener)
    : request(std::move(request)), filePath(std::move(filePath)), listener(listener) {}

HttpFileDownLoad::HttpFileDownLoad(QString url, QString filePath, ResultListener* listener)
    : filePath(std::move(filePath)), listener(listener) {
    request.method = QByteArrayLiteral("GET");
    request.url = std::move(url);
    request.limits = TransferLimits::download();
}

HttpFileDownLoad::~HttpFileDownLoad() {
    // The transfer goes first because it holds pointers to the file and to the manager's reply.
    // After an early refusal these members are still null, and deleting null does nothing.
    delete transfer;
    delete file;
    delete manager;
}

QString HttpFileDownLoad::partPath() const {
    return filePath + QStringLiteral(".part");
}

void HttpFileDownLoad::download() {
    QNetworkRequest networkRequest;
    const QString refused = HttpTransfer::prepare(request.url, request.headers, &networkRequest, request.carriesSecret);
    // Returning before the file is opened means a refused request leaves no part file behind.
    if (!refused.isEmpty()) return fail(refused);

    // Truncate drops whatever an interrupted run left in the part file; a download starts from the
    // beginning and is not resumed.
    file = new QFile(partPath());
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qDebug().noquote() << "File open fail : " << file->error() << filePath;
        return fail(HttpErrorMessage::makeLocalFileMessage());
    }
    manager = new QNetworkAccessManager();
    reply = manager->get(networkRequest);
    transfer = new HttpTransfer(reply, request.limits, file);
    connect(reply, &QNetworkReply::downloadProgress, this, &HttpFileDownLoad::onProgress);
    connect(transfer, &HttpTransfer::ended, this, &HttpFileDownLoad::transferEnded);
}

void HttpFileDownLoad::onProgress(qint64 received, qint64 total) {
    if (listener) listener->onProgress(received, total);
}

void HttpFileDownLoad::transferEnded() {
    // The reply goes with its manager once this signal has returned.
    reply->disconnect(this);
    manager->deleteLater();
    manager = nullptr;
    reply = nullptr;

    const QString failure = transfer->failureText();
    if (!failure.isEmpty()) {
        discardPart();
        return fail(failure);
    }
    // Written bytes can still sit in QFile's buffer, so a full disk may show up only here; the
    // result has to be known before the rename.
    const bool flushed = file->flush();
    file->close();
    // One rename replaces the earlier file atomically: it is there, whole,
    // until the new one is.
    if (!flushed || std::rename(QFile::encodeName(partPath()).constData(), QFile::encodeName(filePath).constData()) != 0) {
        discardPart();
        return fail(HttpErrorMessage::makeLocalFileMessage());
    }
    if (listener) listener->onSuccess(QByteArray());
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
