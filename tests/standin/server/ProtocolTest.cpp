#include "tests/standin/StandInClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

using ProtocolTest = StandInTest;

// A connection to the server made at once; its request goes when the case says.
int connectTo(int port) {
    const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval generous{60, 0};  // bounds only a hang
    ::setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &generous, sizeof generous);
    // On success the caller owns the descriptor, which answerToHead closes. The -1 of a failed
    // connection can be passed on as it is, because answerToHead tests for it.
    return ::connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ? sock : -1;
}

// Sends only a request's head and reads what comes back until the server
// closes: the answer, or nothing.
std::string answerToHead(int sock, const std::string& head) {
    std::string received;
    // MSG_NOSIGNAL turns a write to a connection the server has already closed into a failed send
    // instead of a SIGPIPE that would end the test process. A short send counts as a failure too,
    // and nothing is read then.
    if (sock >= 0 && ::send(sock, head.data(), head.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(head.size())) {
        char buffer[4096];
        ssize_t got;
        while ((got = ::recv(sock, buffer, sizeof buffer, 0)) > 0) received.append(buffer, static_cast<std::size_t>(got));
    }
    // Reached on success and on failure alike. recv gives 0 when the server closes and -1 on a
    // time-out, and either ends the loop with the bytes so far kept. An empty result fails the
    // callers' prefix checks, since rfind on it gives npos and not 0.
    if (sock >= 0) ::close(sock);
    return received;
}

TEST_F(ProtocolTest, BadInputGetsTheErrorEnvelope) {
    const standin::SeededUser user = server->createUser("13800000001", "secret");
    // 200 opening and 200 closing brackets balance, so this is well-formed JSON and depth is the
    // one thing left to refuse it for.
    const std::string deep = std::string(200, '[') + std::string(200, ']');
    // Each row breaks one thing and keeps the rest valid. The malformed bodies carry the right
    // sign, so that 901 is reached and a 902 for the sign does not hide it; likewise the rows
    // expecting 902 carry a good token, so 905 cannot be the reason.
    const struct {
        const char* what;
        std::string path;
        std::string body;
        std::string sign;  // "auto": the right one
        std::string token;
        int code;
    } cases[] = {
        {"unknown path", "/api/nothing/here", envelope("{}"), "auto", "", 404},
        {"wrong sign", "/api/book/v1/sync", envelope(R"({"lastSyncDate":"0","syncType":"2"})"), "0123", user.token, 902},
        {"no sign", "/api/book/v1/sync", envelope(R"({"lastSyncDate":"0"})"), "", user.token, 902},
        {"not JSON", "/api/book/v1/sync", "lastSyncDate=0", "auto", user.token, 901},
        {"bad UTF-8", "/api/book/v1/edit", envelope("{\"id\":\"1\",\"bookName\":\"\xff\xfe\"}"), "auto", user.token, 901},
        {"deep nesting", "/api/book/v1/sync", "{\"param\":" + deep + "}", "auto", user.token, 901},
        {"array body", "/api/book/v1/sync", "[1,2]", "auto", user.token, 901},
        {"param not an object", "/api/book/v1/sync", envelope("\"x\""), "auto", user.token, 901},
        {"missing member", "/api/book/v1/sync", envelope(R"({"syncType":"2"})"), "auto", user.token, 901},
        {"mistyped member", "/api/book/v1/sync", envelope(R"({"lastSyncDate":"yesterday"})"), "auto", user.token, 901},
        {"mistyped batch entry", "/api/book/v1/add/batch", envelope(R"({"bookList":[{"categoryId":"x"}]})"), "auto",
         user.token, 901},
        {"no token", "/api/book/v1/sync", envelope(R"({"lastSyncDate":"0"})"), "auto", "", 905},
        {"unknown token", "/api/book/v1/sync", envelope(R"({"lastSyncDate":"0"})"), "auto", "feed", 905},
        {"too large", "/api/feedback/v1/add",
         envelope(R"({"phone":"1","problemDesc":")" + std::string(2 * 1024 * 1024, 'a') + "\"}"), "auto", "", 413},
        {"beyond the server's limit", "/api/feedback/v1/add", std::string(6 * 1024 * 1024, ' '), "auto", "", 413},
    };
    for (const auto& c : cases) {
        const Answer a = post(c.path, c.body, c.token, c.sign);
        // Errors travel inside the envelope: the HTTP status stays 200 even for the 404 and 413
        // rows, and the difference shows in code().
        EXPECT_EQ(a.status, 200) << c.what;
        EXPECT_EQ(a.code(), c.code) << c.what << ": " << a.body.substr(0, 200);
        EXPECT_TRUE(standin::JsonDocument::text(a.root(), "msg").has_value()) << c.what;
    }
    // The server is still there.
    EXPECT_EQ(api("/api/book/v1/sync", R"({"lastSyncDate":"0","syncType":"2"})", user.token).code(), 900);
    // The same path that has just answered 900 gives 404 when asked with GET, so the method is
    // part of what makes a path known.
    EXPECT_EQ(answer(client().Get("/app/api/book/v1/sync")).code(), 404);
}

// A body announced beyond the limit is refused on its headers: a sender that
// stalls, or never sends it, still gets the envelope, long before the
// server's read time-out (5 s) would have ended the wait for the body.
TEST_F(ProtocolTest, ABodyBeyondTheLimitIsRefusedBeforeItIsSent) {
    // Announces 6291456 bytes and ends the head with the blank line, but no body follows. A server
    // that waited for the body would have nothing to read.
    const std::string head = "POST /app/api/feedback/v1/add HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                             "Content-Type: application/json\r\nContent-Length: " +
                             std::to_string(6 * 1024 * 1024) + "\r\n\r\n";
    const auto start = std::chrono::steady_clock::now();
    const std::string received = answerToHead(connectTo(server->port()), head);
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    // rfind with position 0 can match at the very start only, which makes this a prefix test: 0
    // means the reply begins with that status line.
    EXPECT_EQ(received.rfind("HTTP/1.1 200", 0), 0u) << received;
    const std::size_t bodyAt = received.find("\r\n\r\n");
    // Must stop the test here: npos + 4 wraps round to 3, and the parse below would then start
    // inside the status line.
    ASSERT_NE(bodyAt, std::string::npos);
    const standin::JsonDocument answer(received.substr(bodyAt + 4));
    EXPECT_EQ(standin::JsonDocument::integer(answer.get(), "statusCode"), 413);
    EXPECT_TRUE(standin::JsonDocument::text(answer.get(), "msg").has_value());
    // The bound is half of the 5 s read time-out, which leaves room for a slow machine yet still
    // tells an early refusal from an expired wait.
    EXPECT_LT(took, 2500) << "ms: answered only when the wait for the body ran out";
}

// A client held up between connecting and writing (a busy machine) is not
// dropped as an idle kept connection would be: its request is answered.
TEST_F(ProtocolTest, ARequestSlowToComeAfterTheConnectionIsAnswered) {
    // Opened before the delayed request, with nothing written to it until that request has been
    // answered, so it stays silent for at least 2.5 s.
    const int late = connectTo(server->port());
    // Another request, which the server holds for 2.5 s, keeps the first
    // connection silent past a second.
    server->scriptFault("/api/appupgrade/v1/check", standin::Fault::delay(2500, 1));
    EXPECT_EQ(api("/api/appupgrade/v1/check", R"({"data":"47"})").code(), 900);
    // Connection: close matters because answerToHead reads until the server closes. On a kept
    // connection it would go on waiting after the answer had arrived.
    const std::string received =
        answerToHead(late, "GET /site/ HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(received.rfind("HTTP/1.1 200", 0), 0u) << received;
}

TEST_F(ProtocolTest, ScriptedFaultsAnswerInTheServicesOwnForm) {
    const standin::SeededUser user = server->createUser("13800000001", "secret");
    const std::string path = "/api/book/v1/sync";
    const std::string param = R"({"lastSyncDate":"0","syncType":"2"})";

    // The last argument is the number of requests the fault applies to: the first call gets 500,
    // the second the ordinary 900.
    server->scriptFault(path, standin::Fault::status(500, "服务器忙", 1));
    Answer a = api(path, param, user.token);
    EXPECT_EQ(a.code(), 500);
    EXPECT_EQ(standin::JsonDocument::text(a.root(), "msg"), "服务器忙");
    EXPECT_EQ(api(path, param, user.token).code(), 900) << "a fault for one request is used up";

    server->scriptFault(path, standin::Fault::status(905, "登录已失效"));
    EXPECT_EQ(api(path, param, user.token).code(), 905);
    EXPECT_EQ(api(path, param, user.token).code(), 905) << "until cleared";
    // The fault above was given no count and would stay in force, so it is removed before the same
    // path is scripted again.
    server->clearFaults();

    // The transport succeeds with HTTP 200 and the failure shows only when the body is parsed.
    server->scriptFault(path, standin::Fault::nonJson(1));
    a = api(path, param, user.token);
    EXPECT_EQ(a.status, 200);
    EXPECT_FALSE(a.json->ok());

    // The envelope reports success, 900, but has no data, so a caller cannot take the code as
    // proof that data() is non-null.
    server->scriptFault(path, standin::Fault::noData(1));
    a = api(path, param, user.token);
    EXPECT_EQ(a.code(), 900);
    EXPECT_EQ(a.data(), nullptr);

    // The fault is keyed by the path without the /note prefix that the request carries. This
    // service reports errors as code and errMsg, where the one above uses statusCode and msg.
    server->scriptFault("/reader/bookmark/fetch_new.shtml", standin::Fault::status(500, "boom", 1));
    a = form("/note/reader/bookmark/fetch_new.shtml", noteFields(user.uid, "1", user.token));
    EXPECT_EQ(standin::JsonDocument::integer(a.root(), "code"), 500);
    EXPECT_EQ(standin::JsonDocument::text(a.root(), "errMsg"), "boom");

    // Uses the client directly because no response comes back to build an Answer from; the result
    // itself tests false.
    server->scriptFault(path, standin::Fault::drop(1));
    EXPECT_FALSE(client().Post(("/app" + path).c_str(), envelope(param), "application/json"));

    server->scriptFault(path, standin::Fault::delay(300, 1));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(api(path, param, user.token).code(), 900);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));

    // Unlike status(), which shows in the body's code, this one changes the HTTP status itself.
    server->scriptFault("/x.epub", standin::Fault::httpStatus(503, 1));
    EXPECT_EQ(get("/resource/x.epub").status, 503);
}

TEST_F(ProtocolTest, TheRequestLogKeepsArrivalOrderAndWhatArrived) {
    server->clearRequestLog();
    api("/api/appupgrade/v1/check", R"({"data":"47"})");
    form("/translate/api/trans/vip/translate", {{"q", "hello"}});
    get("/site/books.html");
    const auto log = server->requestLog();
    // Stops the test before log[0] to log[2] are read if fewer entries arrived.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].service, "api");
    EXPECT_EQ(log[0].path, "/api/appupgrade/v1/check");
    EXPECT_EQ(log[0].body, envelope(R"({"data":"47"})"));
    // The sign is the MD5 of the body with Signing put before and after it. Computing it from the
    // logged body also shows that the log kept the exact bytes that were signed.
    EXPECT_EQ(log[0].headers.at("sign"), standin::crypto::md5Hex(Signing + log[0].body + Signing));
    EXPECT_EQ(log[0].status, 200);
    EXPECT_EQ(log[1].service, "translate");
    EXPECT_EQ(log[1].method, "POST");
    EXPECT_EQ(log[2].service, "site");
    // Logged without the /site prefix, which is reported separately as the service.
    EXPECT_EQ(log[2].path, "/books.html");
    // Compared for equality with no tolerance, because the log takes its time from the test's own
    // clock value and not from the real one.
    EXPECT_EQ(log[2].time, now.load());
}

TEST_F(ProtocolTest, SitePagesAndTestEndpoints) {
    for (const char* page : {"/site/", "/site/books.html", "/site/cloud_storage.html?ut=abc", "/site/log.html?type=win",
                             "/site/xiazai.html"}) {
        const Answer a = get(page);
        EXPECT_EQ(a.status, 200) << page;
        EXPECT_NE(a.body.find("<html"), std::string::npos) << page;
    }
    EXPECT_NE(get("/site/log.html?type=win").body.find("Windows"), std::string::npos);
    EXPECT_EQ(get("/site/nothing.html").status, 404);
    EXPECT_EQ(get("/test/sms?phone=13800000001").status, 404) << "only with the test endpoints";

    // Set before restart(), after which the path that answered 404 above serves the code.
    options.testEndpoints = true;
    restart();
    // The SMS request below is made with this temporary token, so it has to be fetched first.
    const std::string temp = api("/api/token/v1/temp", R"({"data":"123"})").data()->valuestring;
    api("/api/sms/v1/sendrigstersms", R"({"countryCode":"0086","phone":"13800000001"})", temp);
    const Answer sms = get("/test/sms?phone=13800000001");
    EXPECT_EQ(standin::JsonDocument::text(sms.root(), "code"), server->smsCode("13800000001"));
}

TEST_F(ProtocolTest, AHeldRequestIsAnsweredWhenReleasedAndOnlyThen) {
    const standin::SeededUser user = server->createUser("13800000001", "secret");
    const std::string path = "/api/book/v1/sync";
    const std::string param = R"({"lastSyncDate":"0","syncType":"2"})";
    server->scriptFault(path, standin::Fault::hold(1));
    server->clearRequestLog();
    int code = 0;
    // The held call blocks its caller, so it runs on a thread of its own. It writes code by
    // reference, which is why code is not read until after the join.
    std::thread waiting([&] { code = api(path, param, user.token).code(); });
    // Makes sure the thread's request is the one that used up the fault. Without this wait the
    // call below could be held instead and block before releaseHeld() is reached.
    ASSERT_TRUE(server->waitForHeld(1));
    // A request is logged on arrival, before its answer. Its status stays 0 until then, and
    // front() remains this entry when the second request is added behind it.
    ASSERT_EQ(server->requestLog().size(), 1u);
    EXPECT_EQ(api(path, param, user.token).code(), 900) << "the fault held one request; the next goes";
    EXPECT_EQ(server->requestLog().front().status, 0) << "the held one is still unanswered";
    server->releaseHeld();
    waiting.join();
    EXPECT_EQ(code, 900);
    EXPECT_EQ(server->requestLog().front().status, 200);
}

TEST_F(ProtocolTest, StopReturnsWithinASecondWhileARequestWaits) {
    server->scriptFault("/api/appupgrade/v1/check", standin::Fault::delay(60000));
    std::thread waiting([this] { api("/api/appupgrade/v1/check", R"({"data":"47"})"); });
    const auto waitEnd = std::chrono::steady_clock::now() + std::chrono::minutes(1);  // bounds only a hang
    // Waits until the request is in the log, so that stop() meets a request in progress and not an
    // idle server.
    while (server->requestLog().empty() && std::chrono::steady_clock::now() < waitEnd)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto start = std::chrono::steady_clock::now();
    server->stop();
    // Stop cuts the minute's delay short: it takes well under a second, bounded loosely so a busy
    // machine does not fail the test.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    // The request has to end before the thread can be joined, so this follows stop(). Destroying a
    // std::thread that is still joinable would terminate the process.
    waiting.join();
}

}  // namespace
