/*
 * Pins the JSON text that a network error number is turned into, and what a listener makes of that
 * text. The expected code and message of each known error stand in one table, and numbers outside
 * it must give a fallback without a message. The text is then fed to the JSON listener, which has
 * to recover the same code and message. Finally, a message found in the server's own reply body
 * must win over the table's.
 */
#include "app/foundation/http/HttpErrorMessage.h"
#include "app/foundation/http/JsonResultListener.h"

#include "tests/app/foundation/http/HttpTestSupport.h"

#include <gtest/gtest.h>

namespace {

struct Row {
    int error;
    int code;
    const char* message;
};

// Refused connections (1) have code 1001 and time-outs (4) code 1002; the other rows share 1003,
// the proxy time-out (104) included. The space that ends each message is part of the expected
// text.
const Row kTable[] = {
    {1, 1001, "网络连接被拒绝, 请联系客服!! "},
    {2, 1003, "远程主机已关闭, 请联系客服!! "},
    {3, 1003, "网络连接错误，没有发现网络上的主机, 请查看网络连接情况!! "},
    {4, 1002, "网络连接超时, 请重试。实在不行请联系客服!! "},
    {5, 1003, "网络操作被取消!! "},
    {6, 1003, "SslHandshakeFailedError "},
    {7, 1003, "临时网络故障错误!! "},
    {8, 1003, "网络会话失败!! "},
    {9, 1003, "BackgroundRequestNotAllowedError "},
    {10, 1003, "TooManyRedirectsError "},
    {11, 1003, "InsecureRedirectError "},
    {99, 1003, "未知网络连接错误，请查看是否已联网!! "},
    {101, 1003, "ProxyConnectionRefusedError "},
    {102, 1003, "ProxyConnectionClosedError "},
    {103, 1003, "ProxyNotFoundError "},
    {104, 1003, "ProxyTimeoutError "},
    {105, 1003, "ProxyAuthenticationRequiredError "},
    {199, 1003, "UnknownProxyError "},
    {201, 1003, "ContentAccessDenied "},
    {202, 1003, "ContentOperationNotPermittedError "},
    {203, 1003, "ContentNotFoundError "},
    {204, 1003, "AuthenticationRequiredError "},
    {205, 1003, "ContentReSendError "},
    {206, 1003, "ContentConflictError "},
    {207, 1003, "ContentGoneError "},
    {299, 1003, "UnknownContentError "},
    {301, 1003, "ProtocolUnknownError "},
    {302, 1003, "ProtocolInvalidOperationError "},
    {399, 1003, "ProtocolFailure "},
    {401, 1003, "InternalServerError "},
    {402, 1003, "InternalServerError "},
    {403, 1003, "ServiceUnavailableError "},
    {499, 1003, "UnknownServerError "},
};

// The cast also lets through numbers that have no row, such as 12 or 1000, which the fallback test
// needs.
QString messageOf(int error) {
    return HttpErrorMessage::makeMessage(static_cast<QNetworkReply::NetworkError>(error));
}

TEST(HttpErrorMessage, EveryRowOfTheTableExactly) {
    ASSERT_EQ(std::size(kTable), 33u);
    for (const Row& row : kTable) {
        // The format adds a space of its own after the message, so row 6 ends in two:
        // "SslHandshakeFailedError  ".
        const QString expected = QStringLiteral("{\"code\":%1, \"msg\":\"%2 \"}").arg(row.code).arg(QString::fromUtf8(row.message));
        EXPECT_EQ(messageOf(row.error), expected) << row.error;
    }
}

TEST(HttpErrorMessage, ErrorsWithoutARowGiveTheBareCode1000Text) {
    for (int error : {0, 12, 100, 200, 300, 400, 500, 98, 1000})
        EXPECT_EQ(messageOf(error), "{\"code\": 1000}") << error;
}

TEST(HttpErrorMessage, ReadBackByTheJsonListener) {
    struct Case {
        int error;
        int code;
        QString message;
    } cases[] = {
        {1, 1001, QStringLiteral("网络连接被拒绝, 请联系客服!!  ")},
        {4, 1002, QStringLiteral("网络连接超时, 请重试。实在不行请联系客服!!  ")},
        {12, 1000, QString()},
    };
    for (const Case& c : cases) {
        auto outcome = std::make_shared<Outcome>();
        JsonResultListener listener(new RecordingBusinessListener(outcome));
        // Called directly, without a request, so only the parsing is tested. Error 12 has no msg
        // in its text and must arrive as code 1000 with an empty message.
        listener.onFail(messageOf(c.error).toUtf8());
        EXPECT_EQ(outcome->failures, 1);
        EXPECT_EQ(outcome->code, c.code);
        EXPECT_EQ(outcome->message, c.message);
    }
}

TEST(HttpErrorMessage, ServerMessageOfAJsonErrorBodyReplacesTheTransportText) {
    using E = QNetworkReply::NetworkError;
    // The code stays the table's 1003, not the body's 404. Quotes inside the message are escaped
    // again to keep the result valid JSON, and no trailing space is added.
    EXPECT_EQ(HttpErrorMessage::makeReplyMessage(E::ContentNotFoundError, R"({"statusCode":404,"msg":"书 \"x\" 不存在"})"),
              QStringLiteral("{\"code\":1003, \"msg\":\"书 \\\"x\\\" 不存在\"}"));
    // Anything else keeps the table's text.
    for (const QByteArray& body : {QByteArray("<html>404</html>"), QByteArray(R"({"msg":""})"), QByteArray(R"({"msg":5})"),
                                  QByteArray("[1]"), QByteArray()})
        EXPECT_EQ(HttpErrorMessage::makeReplyMessage(E::ContentNotFoundError, body), messageOf(203)) << body.constData();
}

}  // namespace
