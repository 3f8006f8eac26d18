/*
 * Turns a Qt network error into the small JSON text that listeners receive. A table pairs each
 * listed error with a failure code and a message; makeMessage looks the error up there and uses a
 * fixed text when it has no row. makeReplyMessage prefers the server's own msg and falls back to
 * makeMessage. The text is built by plain concatenation in compose, so a message must already be
 * valid inside a JSON string when it gets there.
 */
#include "app/foundation/http/HttpErrorMessage.h"

#include "app/foundation/http/FailureCode.h"
#include "app/foundation/http/JsonService.h"
#include "app/foundation/http/JsonText.h"


namespace {

struct ErrorRow {
    QNetworkReply::NetworkError error;
    FailureCode code;
    const char* message;  // UTF-8
};

// Searched from the top, and the first match wins. Each text here ends in a blank and
// makeJsonMessage appends another, so these messages go out with two trailing blanks.
const ErrorRow kRows[] = {
    {QNetworkReply::ConnectionRefusedError, FailureCode::ConnectionRefused, "网络连接被拒绝, 请联系客服!! "},
    {QNetworkReply::RemoteHostClosedError, FailureCode::Transport, "远程主机已关闭, 请联系客服!! "},
    {QNetworkReply::HostNotFoundError, FailureCode::Transport, "网络连接错误，没有发现网络上的主机, 请查看网络连接情况!! "},
    {QNetworkReply::TimeoutError, FailureCode::TimedOut, "网络连接超时, 请重试。实在不行请联系客服!! "},
    {QNetworkReply::OperationCanceledError, FailureCode::Transport, "网络操作被取消!! "},
    {QNetworkReply::SslHandshakeFailedError, FailureCode::Transport, "SslHandshakeFailedError "},
    {QNetworkReply::TemporaryNetworkFailureError, FailureCode::Transport, "临时网络故障错误!! "},
    {QNetworkReply::NetworkSessionFailedError, FailureCode::Transport, "网络会话失败!! "},
    {QNetworkReply::BackgroundRequestNotAllowedError, FailureCode::Transport, "BackgroundRequestNotAllowedError "},
    {QNetworkReply::TooManyRedirectsError, FailureCode::Transport, "TooManyRedirectsError "},
    {QNetworkReply::InsecureRedirectError, FailureCode::Transport, "InsecureRedirectError "},
    {QNetworkReply::UnknownNetworkError, FailureCode::Transport, "未知网络连接错误，请查看是否已联网!! "},
    {QNetworkReply::ProxyConnectionRefusedError, FailureCode::Transport, "ProxyConnectionRefusedError "},
    {QNetworkReply::ProxyConnectionClosedError, FailureCode::Transport, "ProxyConnectionClosedError "},
    {QNetworkReply::ProxyNotFoundError, FailureCode::Transport, "ProxyNotFoundError "},
    {QNetworkReply::ProxyTimeoutError, FailureCode::Transport, "ProxyTimeoutError "},
    {QNetworkReply::ProxyAuthenticationRequiredError, FailureCode::Transport, "ProxyAuthenticationRequiredError "},
    {QNetworkReply::UnknownProxyError, FailureCode::Transport, "UnknownProxyError "},
    {QNetworkReply::ContentAccessDenied, FailureCode::Transport, "ContentAccessDenied "},
    {QNetworkReply::ContentOperationNotPermittedError, FailureCode::Transport, "ContentOperationNotPermittedError "},
    {QNetworkReply::ContentNotFoundError, FailureCode::Transport, "ContentNotFoundError "},
    {QNetworkReply::AuthenticationRequiredError, FailureCode::Transport, "AuthenticationRequiredError "},
    {QNetworkReply::ContentReSendError, FailureCode::Transport, "ContentReSendError "},
    {QNetworkReply::ContentConflictError, FailureCode::Transport, "ContentConflictError "},
    {QNetworkReply::ContentGoneError, FailureCode::Transport, "ContentGoneError "},
    {QNetworkReply::UnknownContentError, FailureCode::Transport, "UnknownContentError "},
    {QNetworkReply::ProtocolUnknownError, FailureCode::Transport, "ProtocolUnknownError "},
    {QNetworkReply::ProtocolInvalidOperationError, FailureCode::Transport, "ProtocolInvalidOperationError "},
    {QNetworkReply::ProtocolFailure, FailureCode::Transport, "ProtocolFailure "},
    {QNetworkReply::InternalServerError, FailureCode::Transport, "InternalServerError "},
    // The server-side "not implemented" status is shown with the internal-error text.
    {QNetworkReply::OperationNotImplementedError, FailureCode::Transport, "InternalServerError "},
    {QNetworkReply::ServiceUnavailableError, FailureCode::Transport, "ServiceUnavailableError "},
    {QNetworkReply::UnknownServerError, FailureCode::Transport, "UnknownServerError "},
};

// Returns null for an error without a row, which both callers have to handle.
const ErrorRow* findRow(QNetworkReply::NetworkError error) {
    for (const ErrorRow& row : kRows)
        if (row.error == error) return &row;
    return nullptr;
}

// Gives the code alone, for a reply whose message comes from the server. An error without a row
// becomes Unlisted here, while makeMessage answers it with the fixed text.
FailureCode failureOf(QNetworkReply::NetworkError error) {
    const ErrorRow* row = findRow(error);
    return row ? row->code : FailureCode::Unlisted;
}

// Has a code but no msg member, so whoever reads this JSON must cope with msg being absent.
const char kNoTextMessage[] = "{\"code\": 1000}";

// Does no escaping: a quote or backslash in message would end or corrupt the JSON string, so it
// must be escaped beforehand.
QString compose(int code, const QString& message) {
    return QStringLiteral("{\"code\":") + QString::number(code) + QStringLiteral(", \"msg\":\"") + message
        + QStringLiteral("\"}");
}

}  // namespace

QString HttpErrorMessage::makeMessage(QNetworkReply::NetworkError error) {
    const ErrorRow* row = findRow(error);
    if (!row) return QString::fromLatin1(kNoTextMessage);
    return makeJsonMessage(codeOf(row->code), QString::fromUtf8(row->message));
}

// The blank is added before composing: code 1002 with the message late gives {"code":1002,
// "msg":"late "}.
QString HttpErrorMessage::makeJsonMessage(int code, QString message) {
    return compose(code, message + QLatin1Char(' '));
}

QString HttpErrorMessage::makeLocalFileMessage() {
    return makeJsonMessage(codeOf(FailureCode::Transport), QStringLiteral("本地文件无法读写, 请检查文件和权限!!"));
}

QString HttpErrorMessage::makeReplyMessage(QNetworkReply::NetworkError error, const QByteArray& body) {
    JsonService json;
    // A body that does not parse leaves msg empty, just as an empty msg from the server does, and
    // both fall through to makeMessage.
    const QString msg = json.parse(body) ? json.getString(QStringLiteral("msg")) : QString();
    // Goes to compose directly, so the server's text gets no trailing blank: a 503 reply with
    // {"msg":"busy"} is reported as {"code":1003, "msg":"busy"}.
    if (!msg.isEmpty()) return compose(codeOf(failureOf(error)), JsonText::escape(msg));
    return makeMessage(error);
}

