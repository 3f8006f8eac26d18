#include "app/foundation/http/HttpTransfer.h"

#include "app/foundation/http/HeaderField.h"
#include "app/foundation/http/HttpErrorMessage.h"
#include "app/foundation/http/SecretRoute.h"

#include <QDebug>
#include <QIODevice>
#include <QNetworkRequest>
#include <QUrl>

#include <atomic>

namespace {

// Qt's read buffer and each of our reads: a fast peer cannot make the layer
// hold more than the kept body and one chunk.
constexpr qint64 kReadChunk = 64 * 1024;

std::atomic<qint64> peakHeld{0};

void noteHeld(qint64 bytes) {
    qint64 seen = peakHeld.load();
    while (bytes > seen && !peakHeld.compare_exchange_weak(seen, bytes)) {
    }
}

// Every value of a (possibly repeated, then comma-joined) Content-Length must
// be the same decimal number; -2 when they are not.
qint64 parseContentLength(const QByteArray& header) {
    qint64 length = -1;
    for (const QByteArray& part : header.split(',')) {
        const QByteArray digits = part.trimmed();
        bool ok = !digits.isEmpty();
        for (const char c : digits) ok = ok && c >= '0' && c <= '9';
        const qint64 value = ok ? digits.toLongLong(&ok) : -1;
        if (!ok || (length >= 0 && value != length)) return -2;
        length = value;
    }
    return length;
}

}  // namespace

QString HttpTransfer::prepare(const QString& url, const QMap<QString, QString>& headers, QNetworkRequest* request,
                              bool carriesSecret) {
    const QUrl address(url, QUrl::TolerantMode);
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return HttpErrorMessage::makeMessage(QNetworkReply::ProtocolUnknownError);
    if ((carriesSecret || SecretRoute::hasToken(headers)) && !SecretRoute::isSecure(address)) {
        qWarning().noquote() << "request not sent: it carries a secret, and its address is neither https nor this machine";
        return SecretRoute::refusedMessage();
    }
    request->setUrl(address);
    if (!HeaderField::apply(headers, request))
        return HttpErrorMessage::makeMessage(QNetworkReply::ProtocolInvalidOperationError);
    request->setRawHeader(QByteArrayLiteral("Accept-Encoding"), QByteArrayLiteral("identity"));
    return QString();
}

HttpTransfer::HttpTransfer(QNetworkReply* reply, const TransferLimits& limits, QIODevice* target)
    : reply(reply), limits(limits), target(target) {
    reply->setReadBufferSize(kReadChunk);
    idle.setSingleShot(true);
    deadline.setSingleShot(true);
    connect(&idle, &QTimer::timeout, this, &HttpTransfer::timeUp);
    connect(&deadline, &QTimer::timeout, this, &HttpTransfer::timeUp);
    connect(reply, &QNetworkReply::metaDataChanged, this, &HttpTransfer::checkHeaders);
    connect(reply, &QNetworkReply::readyRead, this, &HttpTransfer::readAvailable);
    connect(reply, &QNetworkReply::downloadProgress, this, &HttpTransfer::progress);
    connect(reply, &QNetworkReply::uploadProgress, this, &HttpTransfer::progress);
    connect(reply, &QNetworkReply::finished, this, &HttpTransfer::finish);
    if (limits.idleTimeoutMs > 0) idle.start(limits.idleTimeoutMs);
    if (limits.deadlineMs > 0) deadline.start(limits.deadlineMs);
}

qint64 HttpTransfer::peakHeldBytes() { return peakHeld.load(); }
void HttpTransfer::resetPeakHeldBytes() { peakHeld.store(0); }

void HttpTransfer::checkHeaders() {
    if (headersChecked || fault != Fault::None) return;
    const QVariant statusValue = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!statusValue.isValid()) return;
    headersChecked = true;

    const int status = statusValue.toInt();
    if (status < 200 || status > 299) {
        errorStatus = true;
        // Qt fails 4xx and 5xx itself (and the error page is never stored);
        // whatever else, a redirect above all, is refused here.
        if (status < 400) return fail(Fault::Refused);
    }
    const QByteArray encoding = reply->rawHeader(QByteArrayLiteral("Content-Encoding")).trimmed().toLower();
    if (!encoding.isEmpty() && encoding != "identity") return fail(Fault::Refused);

    if (reply->hasRawHeader(QByteArrayLiteral("Content-Length"))) {
        declaredLength = parseContentLength(reply->rawHeader(QByteArrayLiteral("Content-Length")));
        if (declaredLength < 0) return fail(Fault::Refused);
        if (limits.maxBodyBytes > 0 && declaredLength > limits.maxBodyBytes) return fail(Fault::Refused);
    }
}

void HttpTransfer::readAvailable() {
    if (!headersChecked) checkHeaders();
    while (fault == Fault::None && reply->bytesAvailable() > 0) {
        // Everything waiting is body: past the cap, there is no need to read it.
        if (limits.maxBodyBytes > 0 && receivedBytes + reply->bytesAvailable() > limits.maxBodyBytes)
            return fail(Fault::Refused);
        const QByteArray chunk = reply->read(kReadChunk);
        if (chunk.isEmpty()) break;
        receivedBytes += chunk.size();
        noteHeld(kept.size() + chunk.size());
        if (reader && !errorStatus)
            reader(chunk);
        else if (!target)
            kept += chunk;
        else if (!errorStatus && target->write(chunk) != chunk.size())
            return fail(Fault::LocalWrite);
    }
}

void HttpTransfer::progress() {
    if (limits.idleTimeoutMs > 0 && !over) idle.start(limits.idleTimeoutMs);
}

void HttpTransfer::timeUp() { fail(Fault::TimedOut); }

void HttpTransfer::fail(Fault reason) {
    if (fault != Fault::None || over) return;
    fault = reason;
    // Ends the reply at once; finish() runs from inside abort().
    if (!reply->isFinished()) reply->abort();
}

void HttpTransfer::finish() {
    if (over) return;
    if (fault == Fault::None) readAvailable();
    idle.stop();
    deadline.stop();
    error = reply->error();
    if (fault == Fault::None && error == QNetworkReply::NoError) judgeEnd();
    over = true;
    emit ended();
}

void HttpTransfer::judgeEnd() {
    // Qt ends a body early without an error when the framing lies (a short
    // body before the connection closes, a malformed chunk size taken for the
    // last chunk): only a count against a length known beforehand tells.
    const bool lengthKnown = declaredLength >= 0 || limits.expectedBytes >= 0;
    if ((declaredLength >= 0 && receivedBytes != declaredLength)
        || (limits.expectedBytes >= 0 && receivedBytes != limits.expectedBytes)
        || (limits.framingRequired && !lengthKnown))
        fault = Fault::Refused;
}

QString HttpTransfer::failureText() const {
    switch (fault) {
    case Fault::TimedOut: return HttpErrorMessage::makeMessage(QNetworkReply::TimeoutError);
    case Fault::Refused: return HttpErrorMessage::makeMessage(QNetworkReply::UnknownContentError);
    case Fault::LocalWrite: return HttpErrorMessage::makeLocalFileMessage();
    case Fault::None: break;
    }
    if (error == QNetworkReply::NoError) return QString();
    return errorStatus && !target ? HttpErrorMessage::makeReplyMessage(error, kept)
                                  : HttpErrorMessage::makeMessage(error);
}
