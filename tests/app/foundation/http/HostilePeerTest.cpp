#include "app/foundation/http/BusinessService.h"
#include "app/foundation/http/FailureCode.h"
#include "app/foundation/http/HttpErrorMessage.h"
#include "app/foundation/http/HttpRequest.h"
#include "app/foundation/http/HttpTransfer.h"
#include "app/foundation/http/JsonResultListener.h"
#include "app/foundation/http/TransferLimits.h"

#include "tests/app/foundation/http/HttpTestSupport.h"
#include "tests/support/http/HostilePeer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <string>


namespace {

using Step = HostilePeer::Step;

// The reply cap the table runs under, and what the layer may hold beyond the
// kept body: Qt's read buffer and one chunk being read.
constexpr qint64 kCap = 256 * 1024;
constexpr qint64 kReadSlack = 2 * 64 * 1024;
// Generous: the cases end by what the peer does, never by a race with these,
// except the drip (deadline), and the stall and the header flood (no progress:
// the idle time-out).
constexpr int kGenerousMs = 60000;

std::string head(const std::string& status, const std::string& headers) {
    return "HTTP/1.1 " + status + "\r\n" + headers + "Connection: close\r\n\r\n";
}

struct Case {
    std::string name;
    std::vector<Step> steps;
    int idleMs = kGenerousMs;
    int deadlineMs = kGenerousMs;
};

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Header lines, 64 KB of them, that a peer can send without end.
std::string headerFlood() {
    std::string flood;
    for (int i = 0; i < 64; ++i) flood += "X-Flood-" + std::to_string(i) + ": " + std::string(1000, 'a') + "\r\n";
    return flood;
}

class HostilePeers : public ::testing::Test {
protected:
    HostilePeer peer;
    HostilePeer elsewhere;  // the other host a redirect names
    BusinessService dispatcher;
    QTemporaryDir dir;

    std::vector<Case> cases() const {
        const std::string filler(64 * 1024, 'x');
        const std::string bomb = HostilePeer::gzipOfZeros(64 * 1024 * 1024);
        const std::string flood = headerFlood();
        return {
            {"huge body, no length", {{head("200 OK", "Content-Type: application/json\r\n")}, {filler, 4096}}},
            {"huge body announced",
             {{head("200 OK", "Content-Length: 268435456\r\n")}, {filler, 4096}}},
            {"gzip bomb",
             {{head("200 OK", "Content-Encoding: gzip\r\nContent-Length: " + std::to_string(bomb.size()) + "\r\n")},
              {bomb}}},
            {"drip", {{head("200 OK", "Content-Length: 100000\r\n")}, {"x", 100000, 50}}, kGenerousMs, 1000},
            {"stall", {{head("200 OK", "Content-Length: 10\r\n")}, {"", 1, kGenerousMs}}, 500, kGenerousMs},
            {"301 to another host",
             {{head("301 Moved Permanently", "Location: " + elsewhere.url("/book") + "\r\nContent-Length: 4\r\n") + "moved"}}},
            {"302 to file:",
             {{head("302 Found", "Location: file:///etc/passwd\r\nContent-Length: 5\r\n") + "found"}}},
            {"bad chunk size",
             {{head("200 OK", "Transfer-Encoding: chunked\r\n") + "5\r\nhello\r\nzz\r\nworld\r\n0\r\n\r\n"}}},
            {"duplicated Content-Length",
             {{head("200 OK", "Content-Length: 5\r\nContent-Length: 11\r\n") + "hello world"}}},
            {"short Content-Length", {{head("200 OK", "Content-Length: 1000\r\n") + std::string(500, 'y')}}},
            {"header flood", {{"HTTP/1.1 200 OK\r\n"}, {flood, 4096}}, 500, kGenerousMs},
        };
    }

    static TransferLimits limitsOf(const Case& c, TransferLimits limits) {
        limits.maxBodyBytes = kCap;
        limits.idleTimeoutMs = c.idleMs;
        limits.deadlineMs = c.deadlineMs;
        return limits;
    }

    // Runs one API request, judged by the JSON adapter as every API reply is,
    // and waits until its listener has been freed.
    std::shared_ptr<Outcome> request(const Case& c) {
        auto outcome = std::make_shared<Outcome>();
        HttpRequest request;
        request.url = QString::fromStdString(peer.url("/api/x"));
        request.type = Parameter::Json;
        request.body = QStringLiteral("{}");
        request.limits = limitsOf(c, TransferLimits::api());
        dispatcher.send(std::move(request),
                        std::make_unique<JsonResultListener>(new RecordingBusinessListener(outcome)));
        EXPECT_TRUE(waitFor([&] { return outcome->isDestroyed(); }));
        return outcome;
    }

    std::shared_ptr<Outcome> download(const Case& c, const QString& path) {
        auto outcome = std::make_shared<Outcome>();
        HttpRequest request;
        request.method = QByteArrayLiteral("GET");
        request.url = QString::fromStdString(peer.url("/book.epub"));
        request.limits = limitsOf(c, TransferLimits::download());
        dispatcher.download(std::move(request), path, std::make_unique<RecordingResultListener>(outcome));
        EXPECT_TRUE(waitFor([&] { return outcome->isDestroyed(); }));
        return outcome;
    }
};

TEST_F(HostilePeers, EveryLieEndsInOneFailureWithBoundedMemoryAndNoFileReplaced) {
    const QString book = dir.filePath(QStringLiteral("book.epub"));
    QFile good(book);
    ASSERT_TRUE(good.open(QIODevice::WriteOnly));
    good.write("a good book");
    good.close();

    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        peer.script(c.steps);
        for (bool toFile : {false, true}) {
            SCOPED_TRACE(toFile ? "download" : "request");
            HttpTransfer::resetPeakHeldBytes();
            const auto outcome = toFile ? download(c, book) : request(c);
            EXPECT_EQ(outcome->reportsBeforeDestruction, 1);
            EXPECT_EQ(outcome->failures, 1);
            EXPECT_LE(HttpTransfer::peakHeldBytes(), kCap + kReadSlack);
            EXPECT_EQ(readFile(book), "a good book");
            EXPECT_FALSE(QFile::exists(book + ".part"));
            if (c.name == "drip" || c.name == "stall" || c.name == "header flood") {
                EXPECT_EQ(toFile ? QString::fromUtf8(outcome->error) : QString::number(outcome->code),
                          toFile ? HttpErrorMessage::makeMessage(QNetworkReply::TimeoutError)
                                 : QString::number(codeOf(FailureCode::TimedOut)));
            }
        }
    }
    EXPECT_EQ(elsewhere.connections(), 0);
}

// A chunked reply whose one chunk promises more than ever comes before the
// peer closes. Qt 5.15 at times ends such a body as complete, so a reply
// whose length nothing told beforehand cannot be trusted on the upload path:
// there the cut envelope fails, every time. On the JSON path a cut that
// leaves no whole JSON text fails by the text.
TEST_F(HostilePeers, AChunkedReplyCutShortFailsTheUpload) {
    const auto cut = [](const std::string& body) {
        return std::vector<Step>{{head("200 OK", "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n")
                                  + "7FFFFFFFFFFFFFFF\r\n" + body}};
    };
    const QString file = dir.filePath(QStringLiteral("book.epub"));
    QFile book(file);
    ASSERT_TRUE(book.open(QIODevice::WriteOnly));
    book.write("a book");
    book.close();

    // Qt's verdict varies from run to run: a few runs, each of which must fail.
    peer.script(cut(R"({"statusCode":900,"msg":"ok"})"));
    for (int run = 0; run < 12; ++run) {
        SCOPED_TRACE(run);
        auto outcome = std::make_shared<Outcome>();
        dispatcher.upload(QString::fromStdString(peer.url("/doc/upload/book")), {{"data", "{}"}},
                          {{"bookFile", file}},
                          std::make_unique<JsonResultListener>(new RecordingBusinessListener(outcome)));
        ASSERT_TRUE(waitFor([&] { return outcome->isDestroyed(); }));
        EXPECT_EQ(outcome->successes, 0);
        EXPECT_EQ(outcome->failures, 1);
    }

    peer.script(cut(R"({"statusCode":900,"data":{"ok")"));
    HttpRequest request;
    request.url = QString::fromStdString(peer.url("/api/x"));
    request.type = Parameter::Json;
    request.body = QStringLiteral("{}");
    auto outcome = std::make_shared<Outcome>();
    dispatcher.send(std::move(request), std::make_unique<JsonResultListener>(new RecordingBusinessListener(outcome)));
    ASSERT_TRUE(waitFor([&] { return outcome->isDestroyed(); }));
    EXPECT_EQ(outcome->failures, 1);
}

// Sends one request or downloads one file from url, with a short idle
// time-out, and waits until the layer has given up on it.
using FloodedTransfer = std::function<void(BusinessService&, const std::string& url, const QString& dir)>;

#if defined(__SANITIZE_ADDRESS__)
// The threads of this process that Qt's network managers run their
// connections on (the system keeps 15 bytes of a thread's name).
int networkThreads() {
    int count = 0;
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile name(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (name.open(QIODevice::ReadOnly) && name.readAll().startsWith("QNetworkAccessM")) ++count;
    }
    return count;
}

// A network manager that goes waits a few seconds for its connection thread;
// one still busy then (reading a header that never ends, byte by byte) is left
// to delete itself once it ends, through the event queue of the thread the
// manager lived on. That queue must still be reached when the connection
// thread ends, whether the manager's thread is still there or has ended, and
// when the program does. Leaves such a thread behind, ends the
// flood, waits for the thread to end and exits the process, whose leak check
// then judges what is left.
[[noreturn]] void leaveAConnectionThreadBehindAndExit(const FloodedTransfer& transfer) {
    // The thread the transfer ran on ends before its connection thread does,
    // as a request thread does once the pool's idle time-out has passed.
    BusinessService::POOL->setExpiryTimeout(0);
    BusinessService dispatcher;
    QTemporaryDir dir;
    std::unique_ptr<HostilePeer> peer;
    // The connection thread comes free by itself when the flood happens to
    // pause after the time-out: a few tries to have it left behind.
    for (int attempt = 0; attempt < 5 && networkThreads() == 0; ++attempt) {
        peer = std::make_unique<HostilePeer>();
        peer->script({{"HTTP/1.1 200 OK\r\n"}, {headerFlood(), std::numeric_limits<std::size_t>::max()}});
        transfer(dispatcher, peer->url("/book.epub"), dir.path());
    }
    peer.reset();  // the flood ends, and with it the connection thread
    const bool ended = waitFor([] { return networkThreads() == 0; });
    // The program's end: the application waits for the requests still
    // running, and its application object, going, stops Qt's global pool and
    // frees it.
    BusinessService::waitForRequests();
    delete QThreadPool::globalInstance();
    dir.remove();  // std::exit leaves the stack's objects as they are
    std::exit(ended ? 0 : 2);
}
#endif

// A peer stopped mid-script takes back what it had queued: the system would
// otherwise feed a client that reads slowly for long after the peer is gone
// (seconds for a connection thread parsing a header flood byte by byte).
TEST(HostilePeerStop, LeavesNothingQueuedForAClientThatReadsSlowly) {
    auto peer = std::make_unique<HostilePeer>();
    peer->script({{std::string(64 * 1024, 'x'), std::numeric_limits<std::size_t>::max()}});
    const std::string url = peer->url("");
    const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    const int small = 4096;  // set before connecting: the window the client offers
    ::setsockopt(sock, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
    int holds = 0;
    socklen_t size = sizeof(holds);
    ::getsockopt(sock, SOL_SOCKET, SO_RCVBUF, &holds, &size);
    const timeval generous{60, 0};  // bounds only a hang
    ::setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &generous, sizeof(generous));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(std::stoi(url.substr(url.rfind(':') + 1))));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    const std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    ASSERT_EQ(::send(sock, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    // More sent than the client can hold: the rest waits in the peer's queue.
    ASSERT_TRUE(waitFor([&] { return peer->bytesSent() > static_cast<std::size_t>(holds); }));
    const std::size_t sent = peer->bytesSent();
    peer.reset();
    std::size_t received = 0;
    char buffer[4096];
    ssize_t got;
    while ((got = ::recv(sock, buffer, sizeof(buffer), 0)) > 0) received += static_cast<std::size_t>(got);
    ::close(sock);
    EXPECT_LT(received, sent);
}

TEST(FloodedTransfers, TheConnectionThreadQtLeavesBehindIsNotLostWhenItOrTheProgramEnds) {
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "needs LeakSanitizer";
#else
    const auto settle = [](const std::shared_ptr<Outcome>& outcome) {
        EXPECT_TRUE(waitFor([&] { return outcome->isDestroyed(); }));
        EXPECT_EQ(outcome->failures, 1);
    };
    const std::vector<std::pair<std::string, FloodedTransfer>> roads = {
        {"download",
         [&](BusinessService& dispatcher, const std::string& url, const QString& dir) {
             auto outcome = std::make_shared<Outcome>();
             HttpRequest request = BusinessService::downloadRequest(QString::fromStdString(url));
             request.limits.idleTimeoutMs = 500;  // the header brings no progress
             dispatcher.download(std::move(request), dir + QStringLiteral("/book.epub"),
                                 std::make_unique<RecordingResultListener>(outcome));
             settle(outcome);
         }},
        {"request",
         [&](BusinessService& dispatcher, const std::string& url, const QString&) {
             auto outcome = std::make_shared<Outcome>();
             HttpRequest request;
             request.url = QString::fromStdString(url);
             request.type = Parameter::Json;
             request.body = QStringLiteral("{}");
             request.limits = TransferLimits::api();
             request.limits.idleTimeoutMs = 500;
             dispatcher.send(std::move(request),
                             std::make_unique<JsonResultListener>(new RecordingBusinessListener(outcome)));
             settle(outcome);
         }},
    };
    // Each in a process of its own, so that the program's end is part of it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const auto& [road, transfer] : roads) {
        SCOPED_TRACE(road);
        EXPECT_EXIT(leaveAConnectionThreadBehindAndExit(transfer), ::testing::ExitedWithCode(0), "");
    }
#endif
}

}  // namespace
