/*
 * Sends requests from a BusinessService to a loopback server and checks both ends: what the server
 * received and what the listener reported. A test scripts a reply for a path, starts a run or
 * download, and waits before it reads the results. The listener works on a pool thread and writes
 * to an Outcome held by shared_ptr, so the results outlive the listener. Where there is a
 * listener, its destruction is the signal to wait for, because no further report can follow it.
 */
#include "app/foundation/http/BusinessService.h"
#include "app/foundation/http/DataEncryptionService.h"
#include "app/foundation/http/HttpErrorMessage.h"
#include "app/foundation/http/JsonResultListener.h"
#include "app/foundation/http/HttpRequest.h"
#include "app/foundation/http/Parameter.h"

#include "tests/app/foundation/http/HttpTestSupport.h"
#include "tests/support/http/LoopbackServer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

using Sections = BusinessService::JsonSections;
using Fields = BusinessService::Fields;

QString q(const std::string& text) { return QString::fromStdString(text); }

// Adds a header computed from the finished body, as a request signer does.
class LengthSigner : public DataEncryptionService {
public:
    // The value is the body's UTF-8 byte count, not its character count, so 书 adds three. A
    // request without a body gets -1, which keeps it apart from an empty body's 0.
    void encrypt(Parameter* parameter) override {
        parameter->headers->insert("x-body-length", QString::number(parameter->body ? parameter->body->toUtf8().size() : -1));
    }
};

// Builds a single section named param from the pairs. Both maps are allocated with new and handed
// on as raw pointers, and the tests do not touch them again once run has been called.
Sections* sections(std::initializer_list<std::pair<QString, QString>> param) {
    auto* outer = new Sections();
    auto* inner = new Fields();
    for (const auto& entry : param) inner->insert(entry.first, entry.second);
    outer->insert("param", inner);
    return outer;
}

class HttpTransport : public ::testing::Test {
protected:
    LoopbackServer server;
    BusinessService dispatcher;

    // Shared by the test and the listener. Tests that loop put a new one here for each request, so
    // counts from an earlier case cannot leak into the next.
    std::shared_ptr<Outcome> outcome = std::make_shared<Outcome>();
    // Binds to the outcome current at the time of the call, so a loop has to replace outcome
    // before it calls this.
    RecordingResultListener* listener() { return new RecordingResultListener(outcome); }

    // Waits for the listener's destruction rather than its first report, so that a second report
    // would still be counted. The last check requires the one report to have come before the
    // destruction. A failed ASSERT leaves only this helper, and the calling test goes on.
    void waitForReportAndRelease() {
        ASSERT_TRUE(waitFor([&] { return outcome->isDestroyed(); }));
        EXPECT_EQ(outcome->reports(), 1);
        EXPECT_EQ(outcome->reportsBeforeDestruction, 1);
    }
};

TEST_F(HttpTransport, FormEntriesArriveWithFormHeadersAndTheListenerIsFreedOnThePoolThread) {
    server.script("/form", {200, "plain reply"});
    dispatcher.run(q(server.url("/form")), new Fields{{"to", "zh"}, {"q", "a b"}}, Parameter::Form, listener());
    waitForReportAndRelease();

    EXPECT_EQ(outcome->successes, 1);
    EXPECT_EQ(outcome->body, "plain reply");
    // The report must come from another thread than the test's, and the listener must be deleted
    // on that same reporting thread.
    EXPECT_NE(outcome->reportThread, std::this_thread::get_id());
    EXPECT_EQ(outcome->destroyThread, outcome->reportThread);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    // Entries come out in key order, not in the order given, with the space percent-encoded and an
    // ampersand after the last pair too. That makes 8 bytes for q=a%20b& and 6 for to=zh&, hence
    // the length of 14 below.
    EXPECT_EQ(requests[0].body, "q=a%20b&to=zh&");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(requests[0].header("Content-Length"), "14");
    // Nothing is inflated behind the caps' back.
    EXPECT_EQ(requests[0].header("Accept-Encoding"), "identity");
}

TEST_F(HttpTransport, JsonMapsWithHeadersAndSigner) {
    server.script("/json", {200, "{}"});
    // The signer lives on this stack frame and is passed by address, so the request has to be over
    // before the test returns. The wait below sees to that.
    LengthSigner signer;
    dispatcher.run(q(server.url("/json")), sections({{"name", "书"}}), new Fields{{"token", "t-1"}}, Parameter::Json,
                   &signer, listener());
    waitForReportAndRelease();

    const auto request = server.requests().at(0);
    // There is one space after the section's colon and none inside the section. The text has 23
    // characters but 25 bytes, as 书 takes three, and both Content-Length and the signer's header
    // must say 25. The signer can only match if it sees the finished body.
    const std::string body = "{\"param\": {\"name\":\"书\"}}";
    EXPECT_EQ(request.body, body);
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(request.header("Content-Length"), std::to_string(body.size()));
    EXPECT_EQ(request.header("token"), "t-1");
    EXPECT_EQ(request.header("x-body-length"), std::to_string(body.size()));
}

TEST_F(HttpTransport, UnsignedRequestsCarryNoSignerHeaderAndReadyTextIsSentUnchanged) {
    server.script("/plain", {200, "{}"});
    dispatcher.run(q(server.url("/plain")), sections({{"a", "1"}}), new Fields{{"token", "t"}}, Parameter::Json,
                   listener());
    waitForReportAndRelease();

    // A second outcome is needed because the fixture's already holds the first request's report.
    auto second = std::make_shared<Outcome>();
    dispatcher.run(q(server.url("/plain")), new Fields(), QStringLiteral("ready=1&x=%20"), Parameter::ReadyForm, true,
                   new RecordingResultListener(second));
    ASSERT_TRUE(waitFor([&] { return second->isDestroyed(); }));

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(requests[0].hasHeader("x-body-length"));
    EXPECT_EQ(requests[0].header("token"), "t");
    // A ready body goes out byte for byte: %20 is not encoded a second time, and no ampersand is
    // added, so its length stays 13.
    EXPECT_EQ(requests[1].body, "ready=1&x=%20");
    EXPECT_EQ(requests[1].header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(requests[1].header("Content-Length"), "13");
}

TEST_F(HttpTransport, WithoutAListenerTheRequestStillGoesOut) {
    server.script("/fire", {200, "{}"});
    dispatcher.run(q(server.url("/fire")), sections({{"k", "v"}}), new Fields(), Parameter::Json);
    // With no listener there is no destruction to wait for, so the server's own count shows that
    // the request arrived.
    ASSERT_TRUE(waitFor([&] { return server.requestCount() == 1; }));
    EXPECT_EQ(server.requests()[0].body, "{\"param\": {\"k\":\"v\"}}");
    // Let the task finish before the server goes away.
    ASSERT_TRUE(waitFor([] { return BusinessService::POOL->activeThreadCount() == 0; }));
}

TEST_F(HttpTransport, FailuresReportTheTransportText) {
    server.script("/html404", {404, "<html>not here</html>", "text/html"});
    server.script("/json404", {404, R"({"statusCode":404,"msg":"该书已删除"})"});
    server.script("/500", {500, "oops", "text/plain"});
    // An error reply with a JSON msg is reported as that msg under code 1003, whatever the HTTP
    // status. A reply without one, or a refused connection, gives the text made for the matching
    // Qt network error.
    struct Case {
        std::string url;
        QString expected;
    } cases[] = {
        {server.url("/html404"), HttpErrorMessage::makeMessage(QNetworkReply::ContentNotFoundError)},
        {server.url("/json404"), QStringLiteral("{\"code\":1003, \"msg\":\"该书已删除\"}")},
        {server.url("/500"), HttpErrorMessage::makeMessage(QNetworkReply::InternalServerError)},
        {server.refusedUrl("/x"), HttpErrorMessage::makeMessage(QNetworkReply::ConnectionRefusedError)},
    };
    for (const Case& c : cases) {
        outcome = std::make_shared<Outcome>();
        dispatcher.run(q(c.url), new Fields{{"k", "v"}}, Parameter::Form, listener());
        waitForReportAndRelease();
        EXPECT_EQ(outcome->failures, 1) << c.url;
        EXPECT_EQ(QString::fromUtf8(outcome->error), c.expected) << c.url;
    }
}

TEST_F(HttpTransport, ServerMessageOfAnErrorStatusReachesTheBusinessListener) {
    server.script("/api/x", {401, R"({"statusCode":905,"msg":"请重新登录"})"});
    dispatcher.run(q(server.url("/api/x")), sections({{"k", "v"}}), new Fields(), Parameter::Json,
                   new JsonResultListener(new RecordingBusinessListener(outcome)));
    waitForReportAndRelease();
    // The listener sees the code the transport put around the message, neither the 905 in the body
    // nor the HTTP status 401. Only the server's text passes through.
    EXPECT_EQ(outcome->code, 1003);
    EXPECT_EQ(outcome->message, "请重新登录");
}

TEST_F(HttpTransport, HeadersThatCouldEndTheirLineAndAddressesOtherThanHttpAreRefusedUnsent) {
    server.script("/x", {200, "{}"});
    const QString invalidOperation = HttpErrorMessage::makeMessage(QNetworkReply::ProtocolInvalidOperationError);
    // The header cases cover CR LF, a lone LF and a NUL in a value, then a line break, a space and
    // nothing at all in a name. Their address is one the server would answer, so a request that
    // slipped out would show in its count.
    struct Case {
        QString url;
        Fields headers;
        QString text;
    } cases[] = {
        {q(server.url("/x")), {{"token", "t\r\nInjected: yes"}}, invalidOperation},
        {q(server.url("/x")), {{"token", "t\nInjected: yes"}}, invalidOperation},
        {q(server.url("/x")), {{"token", QString("t") + QChar(0) + "x"}}, invalidOperation},
        {q(server.url("/x")), {{"Injected: yes\r\ntoken", "t"}}, invalidOperation},
        {q(server.url("/x")), {{"to ken", "t"}}, invalidOperation},
        {q(server.url("/x")), {{"", "t"}}, invalidOperation},
        {"file:///etc/passwd", {}, HttpErrorMessage::makeMessage(QNetworkReply::ProtocolUnknownError)},
    };
    for (const Case& c : cases) {
        // QMap::firstKey must not be called on an empty map, and the file address case has no
        // headers.
        SCOPED_TRACE((c.headers.isEmpty() ? QString() : c.headers.firstKey()).toStdString() + " " + c.url.toStdString());
        outcome = std::make_shared<Outcome>();
        // Passes a heap copy of the headers, which leaves the table's own map for the download
        // below.
        dispatcher.run(c.url, sections({{"k", "v"}}), new Fields(c.headers), Parameter::Json, listener());
        waitForReportAndRelease();
        EXPECT_EQ(outcome->failures, 1);
        EXPECT_EQ(QString::fromUtf8(outcome->error), c.text);

        // Each case gets a new directory, so a file found below can only come from this case's
        // download.
        QTemporaryDir dir;
        outcome = std::make_shared<Outcome>();
        HttpRequest download;
        download.method = "GET";
        download.url = c.url;
        download.headers = c.headers;
        download.limits = TransferLimits::download();
        dispatcher.download(download, dir.filePath("book.epub"), std::make_unique<RecordingResultListener>(outcome));
        waitForReportAndRelease();
        EXPECT_EQ(QString::fromUtf8(outcome->error), c.text);
        // A refused download must leave neither the finished file nor the partial one beside it.
        EXPECT_FALSE(QFile::exists(dir.filePath("book.epub")));
        EXPECT_FALSE(QFile::exists(dir.filePath("book.epub.part")));
    }
    // Checked once after the loop, so it covers both the run and the download of each case.
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(HttpTransport, MoreRequestsThanPoolThreadsQueueAndAllFinish) {
    const int previous = BusinessService::POOL->maxThreadCount();
    // With two threads and a delay of 100 ms per reply, six requests need at least three rounds,
    // so four of them have to wait in the queue.
    BusinessService::POOL->setMaxThreadCount(2);
    LoopbackServer::Reply slow{200, "{}"};
    slow.delayMs = 100;
    server.script("/slow", slow);

    std::vector<std::shared_ptr<Outcome>> outcomes;
    for (int i = 0; i < 6; ++i) {
        outcomes.push_back(std::make_shared<Outcome>());
        dispatcher.run(q(server.url("/slow")), new Fields{{"i", QString::number(i)}}, Parameter::Form,
                       new RecordingResultListener(outcomes.back()));
    }
    const bool done = waitFor([&] {
        for (auto& o : outcomes)
            if (!o->isDestroyed()) return false;
        return true;
    });
    // The pool is shared by the whole program, so its old limit is put back before the assertion,
    // which would leave the test early on failure.
    BusinessService::POOL->setMaxThreadCount(previous);
    ASSERT_TRUE(done);
    for (auto& o : outcomes) EXPECT_EQ(o->successes, 1);
    EXPECT_EQ(server.requestCount(), 6u);
    // An upper bound only, since how far the two requests overlap depends on timing.
    EXPECT_LE(server.peakConcurrency(), 2);
}

}  // namespace
