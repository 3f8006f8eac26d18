#include "app/foundation/http/HttpErrorMessage.h"

#include "app/foundation/http/JsonText.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

struct ErrorRow {
    QNetworkReply::NetworkError error;
    int code;
    const char* message;  // UTF-8
};

const ErrorRow kRows[] = {
    {QNetworkReply::ConnectionRefusedError, 1001, "网络连接被拒绝, 请联系客服!! "},
    {QNetworkReply::RemoteHostClosedError, 1003, "远程主机已关闭, 请联系客服!! "},
    {QNetworkReply::HostNotFoundError, 1003, "网络连接错误，没有发现网络上的主机, 请查看网络连接情况!! "},
    {QNetworkReply::TimeoutError, 1002, "网络连接超时, 请重试。实在不行请联系客服!! "},
    {QNetworkReply::OperationCanceledError, 1003, "网络操作被取消!! "},
    {QNetworkReply::SslHandshakeFailedError, 1003, "SslHandshakeFailedError "},
    {QNetworkReply::TemporaryNetworkFailureError, 1003, "临时网络故障错误!! "},
    {QNetworkReply::NetworkSessionFailedError, 1003, "网络会话失败!! "},
    {QNetworkReply::BackgroundRequestNotAllowedError, 1003, "BackgroundRequestNotAllowedError "},
    {QNetworkReply::TooManyRedirectsError, 1003, "TooManyRedirectsError "},
    {QNetworkReply::InsecureRedirectError, 1003, "InsecureRedirectError "},
    {QNetworkReply::UnknownNetworkError, 1003, "未知网络连接错误，请查看是否已联网!! "},
    {QNetworkReply::ProxyConnectionRefusedError, 1003, "ProxyConnectionRefusedError "},
    {QNetworkReply::ProxyConnectionClosedError, 1003, "ProxyConnectionClosedError "},
    {QNetworkReply::ProxyNotFoundError, 1003, "ProxyNotFoundError "},
    {QNetworkReply::ProxyTimeoutError, 1003, "ProxyTimeoutError "},
    {QNetworkReply::ProxyAuthenticationRequiredError, 1003, "ProxyAuthenticationRequiredError "},
    {QNetworkReply::UnknownProxyError, 1003, "UnknownProxyError "},
    {QNetworkReply::ContentAccessDenied, 1003, "ContentAccessDenied "},
    {QNetworkReply::ContentOperationNotPermittedError, 1003, "ContentOperationNotPermittedError "},
    {QNetworkReply::ContentNotFoundError, 1003, "ContentNotFoundError "},
    {QNetworkReply::AuthenticationRequiredError, 1003, "AuthenticationRequiredError "},
    {QNetworkReply::ContentReSendError, 1003, "ContentReSendError "},
    {QNetworkReply::ContentConflictError, 1003, "ContentConflictError "},
    {QNetworkReply::ContentGoneError, 1003, "ContentGoneError "},
    {QNetworkReply::UnknownContentError, 1003, "UnknownContentError "},
    {QNetworkReply::ProtocolUnknownError, 1003, "ProtocolUnknownError "},
    {QNetworkReply::ProtocolInvalidOperationError, 1003, "ProtocolInvalidOperationError "},
    {QNetworkReply::ProtocolFailure, 1003, "ProtocolFailure "},
    {QNetworkReply::InternalServerError, 1003, "InternalServerError "},
    // The server-side "not implemented" status is shown with the internal-error text.
    {QNetworkReply::OperationNotImplementedError, 1003, "InternalServerError "},
    {QNetworkReply::ServiceUnavailableError, 1003, "ServiceUnavailableError "},
    {QNetworkReply::UnknownServerError, 1003, "UnknownServerError "},
};

const ErrorRow* findRow(QNetworkReply::NetworkError error) {
    for (const ErrorRow& row : kRows)
        if (row.error == error) return &row;
    return nullptr;
}

int codeOf(QNetworkReply::NetworkError error) {
    const ErrorRow* row = findRow(error);
    return row ? row->code : 1000;
}

const char kNoTextMessage[] = "{\"code\": 1000}";

QString compose(int code, const QString& message) {
    return QStringLiteral("{\"code\":") + QString::number(code) + QStringLiteral(", \"msg\":\"") + message
        + QStringLiteral("\"}");
}

}  // namespace

QString HttpErrorMessage::makeMessage(QNetworkReply::NetworkError error) {
    const ErrorRow* row = findRow(error);
    if (!row) return QString::fromLatin1(kNoTextMessage);
    return makeJsonMessage(row->code, QString::fromUtf8(row->message));
}

QString HttpErrorMessage::makeJsonMessage(int code, QString message) {
    return compose(code, message + QLatin1Char(' '));
}

QString HttpErrorMessage::makeLocalFileMessage() {
    return makeJsonMessage(1003, QStringLiteral("本地文件无法读写, 请检查文件和权限!!"));
}

QString HttpErrorMessage::makeReplyMessage(QNetworkReply::NetworkError error, const QByteArray& body) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error == QJsonParseError::NoError && document.isObject()) {
        const QJsonValue msg = document.object().value(QStringLiteral("msg"));
        if (msg.isString() && !msg.toString().isEmpty())
            return compose(codeOf(error), JsonText::escape(msg.toString()));
    }
    return makeMessage(error);
}

