/*
 * Drives the API client against a loopback server and checks both ends: what the server received
 * and what the listener was told. A call builds its sections and headers and hands them to start,
 * the request runs on a pool thread, and a recording listener writes the result into a shared
 * Outcome that outlives it. The tests wait on that Outcome. The base address and signing string
 * are process-wide, so the fixture sets them before each case and clears them afterwards.
 * Downloads, time-outs, log contents and the default limits are covered as well.
 */
#include "app/foundation/http/AbstractService.h"
#include "app/foundation/http/AppDataEncryptionService.h"
#include "app/foundation/http/FailureCode.h"
#include "app/foundation/http/HttpErrorMessage.h"
#include "app/foundation/http/JsonResultListener.h"
#include "app/foundation/http/TransferLimits.h"
#include "app/foundation/http/NetworkSettings.h"
#include "app/foundation/http/Parameter.h"

#include "tests/app/foundation/http/HttpTestSupport.h"
#include "tests/support/http/LoopbackServer.h"
#include "tests/support/qt/MessageCapture.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

using Fields = BusinessService::Fields;
using Sections = BusinessService::JsonSections;

const QString kSigning = QStringLiteral("test-signing-string_0123456789-abcdefghijklmnopqrstuvwxyz");

QString q(const std::string& text) { return QString::fromStdString(text); }

// A client written the way the application's clients are.
class TestClient : public AbstractService {
public:
    QString address() const { return baseUrl; }

    // Builds the request's parts on the heap and hands them to start, without touching them again.
    // An empty token adds no header at all, and an empty list leaves out the "param" section
    // instead of sending an empty one.
    void call(const QString& path, std::initializer_list<std::pair<QString, QString>> param, const QString& token,
              AbstractBusinessResultListener* listener) {
        auto* headers = new Fields();
        if (!token.isEmpty()) headers->insert("token", token);
        auto* parameters = new Sections();
        parameters->insert("commonData", makeCommonParam());
        if (param.size() > 0) {
            auto* own = new Fields();
            for (const auto& entry : param) own->insert(entry.first, entry.second);
            parameters->insert("param", own);
        }
        start(baseUrl + path, parameters, headers, listener);
    }
};

class ApiService : public ::testing::Test {
protected:
    LoopbackServer server;
    std::shared_ptr<Outcome> outcome = std::make_shared<Outcome>();

    // The server and the client must hold the same signing string, or signed calls are refused.
    // The server is a member, so it exists by now and its address can be given to the client's
    // settings.
    void SetUp() override {
        server.setSigningString(kSigning.toStdString());
        configureNetwork(q(server.url("")), kSigning, NetworkSettings::DefaultTimeoutSeconds);
    }
    void TearDown() override { configureNetwork({}, {}, 0); }

    // Runs one call to its end. The Outcome is new each time, so counts do not carry over from an
    // earlier call in the same test. The wait is for the listener's destruction, not for its
    // report: after that no second report can come, so the check for exactly one is final. The
    // listener is deleted by the client's side, not here.
    void callAndWait(TestClient& client, const QString& path,
                     std::initializer_list<std::pair<QString, QString>> param, const QString& token = "tk") {
        outcome = std::make_shared<Outcome>();
        client.call(path, param, token, new RecordingBusinessListener(outcome));
        ASSERT_TRUE(waitFor([&] { return outcome->isDestroyed(); }));
        EXPECT_EQ(outcome->reportsBeforeDestruction, 1);
    }
};

TEST_F(ApiService, SignedEnvelopeIsCheckedByTheServer) {
    server.script("/api/book/v1/check", {200, R"({"statusCode":900,"data":{"n":1}})"});
    server.requireSignature("/api/book/v1/check");
    TestClient client;
    EXPECT_EQ(client.address(), q(server.url("")));

    // The two clock readings enclose the call, so the timestamp in the body must lie between them,
    // whatever the machine's speed.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    callAndWait(client, "/api/book/v1/check", {{"uuid", "u-1"}, {"bookId", "12"}});
    const qint64 after = QDateTime::currentMSecsSinceEpoch();

    EXPECT_EQ(outcome->successes, 1);
    EXPECT_EQ(outcome->body, R"({"statusCode":900,"data":{"n":1}})");
    const auto request = server.requests().at(0);
    EXPECT_TRUE(request.signatureValid);
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$").match(q(request.header("sign"))).hasMatch());
    EXPECT_EQ(request.header("token"), "tk");
    EXPECT_EQ(request.header("Content-Type"), "application/json");

    // The exact text matters because the sign is made over it. The sections have a space after
    // their colon and the fields inside have none. The fields come sorted by name: uuid was given
    // first, yet bookId is sent first.
    const QRegularExpression shape(
        R"re(^\{"commonData": \{"terminal":"(MAC|WINDOWS|UnKnow)","timestamp":(\d+)\},"param": \{"bookId":"12","uuid":"u-1"\}\}$)re");
    const auto match = shape.match(q(request.body));
    ASSERT_TRUE(match.hasMatch()) << request.body;
    EXPECT_GE(match.captured(2).toLongLong(), before);
    EXPECT_LE(match.captured(2).toLongLong(), after);
}

TEST_F(ApiService, WrongSigningStringIsRejectedByTheServer) {
    server.script("/api/x", {200, R"({"statusCode":900})"});
    server.requireSignature("/api/x");
    // Only the client's string gets the extra character; the server keeps the one from SetUp. The
    // two signs then differ, and the listener gets the server's refusal in place of the scripted
    // 900.
    configureNetwork(q(server.url("")), kSigning + "x", NetworkSettings::DefaultTimeoutSeconds);
    TestClient client;
    callAndWait(client, "/api/x", {{"a", "1"}});
    EXPECT_FALSE(server.requests().at(0).signatureValid);
    EXPECT_EQ(outcome->code, 401);
    EXPECT_EQ(outcome->message, "sign mismatch");
}

TEST_F(ApiService, CallWithoutOwnParametersSendsTheCommonSectionAloneAndNoTokenWhenNone) {
    server.script("/api/login", {200, R"({"statusCode":905,"msg":"x"})"});
    TestClient client;
    callAndWait(client, "/api/login", {}, QString());
    EXPECT_EQ(outcome->code, 905);
    EXPECT_EQ(outcome->message, "x");
    const auto request = server.requests().at(0);
    EXPECT_FALSE(request.hasHeader("token"));
    EXPECT_TRUE(request.signatureValid);
    const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
    // With no parameters of its own the call sends no "param" key, not even an empty object.
    EXPECT_EQ(body.keys(), QStringList{"commonData"});
}

TEST_F(ApiService, ReadyJsonTextIsSignedAndSentUnchanged) {
    server.script("/api/book/v1/addBatch", {200, R"({"statusCode":900})"});
    TestClient client;
    // The name is not ASCII, so the check also covers the encoding: the signature is valid only if
    // the bytes signed are the bytes sent.
    const QString json = QStringLiteral("{\"list\":[{\"name\":\"书\"}]}");
    client.start(q(server.url("/api/book/v1/addBatch")), new Fields{{"token", "t"}}, json, true,
                 new RecordingBusinessListener(outcome));
    ASSERT_TRUE(waitFor([&] { return outcome->isDestroyed(); }));
    EXPECT_EQ(outcome->successes, 1);
    const auto request = server.requests().at(0);
    EXPECT_EQ(q(request.body), json);
    EXPECT_TRUE(request.signatureValid);
}

TEST_F(ApiService, SignDependsOnTheBodyAlone) {
    // Returns the sign that encrypt writes into the headers. The headers are taken by value and
    // the url and body are copied, because Parameter wants pointers to strings it may change; each
    // call thus starts afresh.
    auto signOf = [](const QString& url, const QString& body, Fields headers) {
        QString u = url;
        QString b = body;
        Parameter parameter(&u, &b);
        parameter.headers = &headers;
        AppDataEncryptionService().encrypt(&parameter);
        return headers.value("sign");
    };
    const QString body = QStringLiteral("{\"commonData\": {\"timestamp\":1}}");
    const QString sign = signOf("http://127.0.0.1/a", body, {{"token", "1"}});
    // Another address, another token and a leftover "sign" header change nothing: the old sign is
    // replaced and takes no part in the new one.
    EXPECT_EQ(sign, signOf("http://127.0.0.1/b", body, {{"token", "2"}, {"sign", "old"}}));
    EXPECT_NE(sign, signOf("http://127.0.0.1/a", QStringLiteral("{\"commonData\": {\"timestamp\":2}}"), {}));
    // The sign is the MD5 of the signing string, the body and the signing string again, in hex.
    // With a null body it is the MD5 of the signing string twice, so a sign is still made.
    EXPECT_EQ(sign.toStdString(), LoopbackServer::md5Hex((kSigning + body + kSigning).toStdString()));
    EXPECT_EQ(signOf("u", QString(), {}).toStdString(), LoopbackServer::md5Hex((kSigning + kSigning).toStdString()));
}

TEST_F(ApiService, StartDownLoadLeavesItsListenerAliveAndReportsTheWholeErrorText) {
    QTemporaryDir dir;
    server.script("/file.epub", {200, "epub bytes", "application/octet-stream"});
    TestClient client;
    // This listener lives on the stack, which is allowed only because startDownLoad does not
    // delete it, as start does with its own. For the same reason the wait below is for a report
    // and not for destruction.
    RecordingBusinessListener listener(outcome);
    client.startDownLoad(q(server.url("/file.epub")), dir.filePath("file.epub"), &listener);
    ASSERT_TRUE(waitFor([&] { return outcome->reports() == 1; }));
    EXPECT_EQ(outcome->successes, 1);

    auto failure = std::make_shared<Outcome>();
    RecordingBusinessListener failing(failure);
    client.startDownLoad(q(server.url("/missing.epub")), dir.filePath("missing.epub"), &failing);
    ASSERT_TRUE(waitFor([&] { return failure->reports() == 1; }));
    EXPECT_EQ(failure->code, 1);
    EXPECT_EQ(failure->message, HttpErrorMessage::makeMessage(QNetworkReply::ContentNotFoundError));
    // The download threads are done, and the adapters they made are gone.
    ASSERT_TRUE(waitFor([] { return BusinessService::downloadPool()->activeThreadCount() == 0; }));
    // Checked only once the pool is idle, so that a late deletion by a download thread would be
    // seen too.
    EXPECT_FALSE(outcome->isDestroyed());
    EXPECT_FALSE(failure->isDestroyed());
    // The size is that of "epub bytes", ten characters.
    EXPECT_EQ(QFile(dir.filePath("file.epub")).size(), 10);
}

TEST_F(ApiService, StalledServerFailsWithTheTimeOutCodeAndFreesThePoolThread) {
    LoopbackServer::Reply stall;
    stall.neverAnswer = true;
    server.script("/api/stall", stall);
    server.script("/stall.epub", stall);
    server.script("/api/next", {200, R"({"statusCode":900})"});
    TestClient client;
    // Only the stalled transfers get the short time-out; the request after
    // them keeps the default, however loaded the machine.
    TransferLimits quick = TransferLimits::api();
    // One second without data is enough to fail the stalled transfers and keeps the test short.
    quick.idleTimeoutMs = 1000;

    // With a single pool thread, the request after the stalled one proves the thread came free.
    const int previous = BusinessService::POOL->maxThreadCount();
    BusinessService::POOL->setMaxThreadCount(1);
    HttpRequest stalledCall;
    stalledCall.url = q(server.url("/api/stall"));
    stalledCall.type = Parameter::Json;
    stalledCall.limits = quick;
    // callAndWait puts a new Outcome into the member, so the stalled call's one is kept here under
    // its own name.
    const auto stalled = outcome;
    client.send(stalledCall, std::make_unique<JsonResultListener>(new RecordingBusinessListener(stalled)));
    // The pool's only thread is held by the stalled call, so this one can run only after that has
    // failed. That is why the check of the stalled Outcome below needs no wait.
    callAndWait(client, "/api/next", {{"a", "2"}});
    // The pool is shared by the process, so its size is put back for the tests that follow.
    BusinessService::POOL->setMaxThreadCount(previous);
    ASSERT_TRUE(stalled->isDestroyed());
    EXPECT_EQ(stalled->code, codeOf(FailureCode::TimedOut));
    EXPECT_EQ(stalled->message, QStringLiteral("网络连接超时, 请重试。实在不行请联系客服!!  "));
    EXPECT_EQ(outcome->successes, 1);

    QTemporaryDir dir;
    auto download = std::make_shared<Outcome>();
    HttpRequest stalledDownload;
    stalledDownload.method = "GET";
    stalledDownload.url = q(server.url("/stall.epub"));
    stalledDownload.limits = TransferLimits::download();
    // Only the idle time changes; the download's other limits stay as in normal use.
    stalledDownload.limits.idleTimeoutMs = quick.idleTimeoutMs;
    client.download(stalledDownload, dir.filePath("s.epub"), std::make_unique<RecordingResultListener>(download));
    ASSERT_TRUE(waitFor([&] { return download->isDestroyed(); }));
    EXPECT_EQ(QString::fromUtf8(download->error), HttpErrorMessage::makeMessage(QNetworkReply::TimeoutError));
    // A failed download leaves nothing behind, neither under the final name nor under the one
    // ending in ".part".
    EXPECT_FALSE(QFile::exists(dir.filePath("s.epub")));
    EXPECT_FALSE(QFile::exists(dir.filePath("s.epub.part")));
}

TEST_F(ApiService, SigningStringAndSignNeverReachTheLog) {
    // A server error with a body that is not JSON takes the call down its failure path, so what is
    // logged there is searched as well.
    server.script("/api/fail", {500, "<html>boom</html>", "text/html"});
    QString sign;
    {
        MessageCapture log;
        TestClient client;
        callAndWait(client, "/api/fail", {{"a", "1"}});
        sign = q(server.requests().at(0).header("sign"));
        // An empty sign would make the search below meaningless, since a string always contains
        // the empty string.
        ASSERT_FALSE(sign.isEmpty());
        // Done while the capture still runs, so that anything logged on setting the signing string
        // is searched too.
        configureNetwork(q(server.url("")), kSigning, 30);
        for (const QString& message : log.texts()) {
            EXPECT_FALSE(message.contains(kSigning)) << message.toStdString();
            EXPECT_FALSE(message.contains(sign)) << message.toStdString();
        }
    }
    // The listener gets 1003 here and not the HTTP status 500.
    EXPECT_EQ(outcome->code, 1003);
}

TEST_F(ApiService, PlainHttpBaseAddressOffLoopbackIsWarnedAbout) {
    struct Case {
        QString base;
        bool warned;
    } cases[] = {
        {"http://api.example.invalid", true},
        {"http://127.0.0.1:8080", false},
        {"http://localhost:8080", false},
        {"https://api.example.invalid", false},
    };
    // Both the scheme and the host decide: http is warned about unless the host is the local
    // machine, and https is not. A new capture for each address keeps the counts apart.
    for (const Case& c : cases) {
        MessageCapture log;
        configureNetwork(c.base, kSigning, 30);
        EXPECT_EQ(log.count("plain http"), c.warned ? 1 : 0) << c.base.toStdString();
        // The warning does not refuse the address: it is taken unchanged in each case.
        EXPECT_EQ(NetworkSettings::apiBaseUrl(), c.base);
    }
}

TEST_F(ApiService, UnsetSettingsGiveTheDefaults) {
    // Zero seconds means "not set", so the time-out becomes the default of 30 seconds, 30000 ms,
    // and not zero.
    configureNetwork({}, {}, 0);
    EXPECT_EQ(NetworkSettings::apiBaseUrl(), "");
    EXPECT_EQ(NetworkSettings::signingString(), "");
    EXPECT_EQ(NetworkSettings::transferTimeoutMs(), 30000);
    const TransferLimits api = TransferLimits::api();
    EXPECT_EQ(api.maxBodyBytes, 4 * 1024 * 1024);
    EXPECT_EQ(api.deadlineMs, 60 * 1000);
    const TransferLimits download = TransferLimits::download();
    // The cast makes the product 64 bits wide: two GiB is 2147483648, one more than a 32-bit int
    // can hold.
    EXPECT_EQ(download.maxBodyBytes, qint64(2) * 1024 * 1024 * 1024);
    EXPECT_EQ(download.deadlineMs, 30 * 60 * 1000);
    EXPECT_TRUE(download.framingRequired);
    // A size given by the caller takes the place of the default cap.
    EXPECT_EQ(TransferLimits::download(12345).maxBodyBytes, 12345);
    // A client made after the reset has an empty base address, not one kept from SetUp.
    EXPECT_EQ(TestClient().address(), "");
}

}  // namespace
