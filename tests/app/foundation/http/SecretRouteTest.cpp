// A secret (a "token" header, a token field of an upload, a body its builder
// marks) leaves only over https or to this machine, whatever transport of the
// request layer carries it; a request without one still goes anywhere.
#include "app/foundation/http/BusinessService.h"
#include "app/foundation/http/HttpRequest.h"
#include "app/foundation/http/SecretRoute.h"

#include "tests/app/foundation/http/HttpTestSupport.h"

#include <QTemporaryDir>
#include <QThreadPool>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

TEST(SecretRoute, HttpsAnywhereAndPlainHttpOnlyToThisMachine) {
    const struct {
        const char* url;
        bool secure;
    } addresses[] = {
        {"https://api.example.org", true},  {"HTTPS://api.example.org/x", true}, {"http://127.0.0.1:8080", true},
        {"http://127.1.2.3/x", true},       {"http://localhost:1", true},        {"http://LOCALHOST/", true},
        {"http://[::1]:9", true},           {"http://api.example.org", false},   {"http://192.0.2.7:80", false},
        {"http://127.0.0.1.example.org", false}, {"ftp://127.0.0.1", false},     {"", false},
        {"http://", false},
    };
    for (const auto& a : addresses) EXPECT_EQ(SecretRoute::isSecure(QUrl(a.url)), a.secure) << a.url;
    // The header name must match as a whole but in any case: "Token" counts, "tokens" does not. A
    // sign is not a token.
    EXPECT_TRUE(SecretRoute::hasToken({{"Token", "t"}}));
    EXPECT_FALSE(SecretRoute::hasToken({{"tokens", "t"}, {"sign", "s"}}));
}

TEST(SecretRoute, EveryTransportKeepsASecretOffPlainHttpElsewhere) {
    // Counts the requests that get through to the other host, so the test can prove that nothing
    // was sent and not only that a failure was reported.
    OffMachineTrap trap;
    QTemporaryDir folder;
    BusinessService layer;
    const QString away = QStringLiteral("http://api.lumenary.example/api/x");
    const QString refused = SecretRoute::refusedMessage();

    // Builds the same JSON request each time; only the headers and the mark for a secret body
    // vary, so a refusal can be traced to one of these two.
    const auto request = [&](QMap<QString, QString> headers, bool carriesSecret) {
        HttpRequest built;
        built.url = away;
        built.type = Parameter::Json;
        built.body = QStringLiteral("{}");
        built.headers = std::move(headers);
        // The request layer is told by this flag that the body holds a secret; the body here is
        // just {} and would not reveal it.
        built.carriesSecret = carriesSecret;
        return built;
    };
    // Each entry sends one secret by another way through the layer and hands over the listener.
    // The lambdas capture locals by reference, so they must run within this test.
    const struct {
        const char* what;
        std::function<void(std::unique_ptr<ResultListener>)> send;
        // True for the download, which runs on a thread of the download pool that is still busy
        // for a moment after it reports.
        bool ownThread = false;
    } secrets[] = {
        {"a token header", [&](auto l) { layer.send(request({{"token", "t-1"}}, false), std::move(l)); }},
        {"a token header in another case", [&](auto l) { layer.send(request({{"TOKEN", "t-1"}}, false), std::move(l)); }},
        {"a body that carries a key", [&](auto l) { layer.send(request({}, true), std::move(l)); }},
        {"a download with a token", [&](auto l) {
             // The token goes in as a header of an otherwise ordinary download request, so the
             // check has to cover downloads as well as send().
             HttpRequest get = BusinessService::downloadRequest(away);
             get.headers.insert(QStringLiteral("token"), QStringLiteral("t-1"));
             layer.download(std::move(get), folder.filePath("book.epub"), std::move(l));
         }, true},
        {"an upload with a token field", [&](auto l) {
             layer.upload(away, {{"token", "t-1"}}, {}, std::move(l));
         }},
    };
    for (const auto& c : secrets) {
        SCOPED_TRACE(c.what);
        auto outcome = std::make_shared<Outcome>();
        c.send(std::make_unique<RecordingResultListener>(outcome));
        ASSERT_TRUE(waitFor([&] { return outcome->isDestroyed(); }));
        // A refusal arrives like any other failure: one report through the listener, with the
        // fixed refusal text.
        EXPECT_EQ(outcome->failures, 1);
        EXPECT_EQ(QString::fromUtf8(outcome->error), refused);
        // A download's thread of its own is done after its report.
        if (c.ownThread) {
            // Waits until the pool is idle, so that the download's thread has finished its work
            // before the file checks and before the folder is removed.
            EXPECT_TRUE(waitFor([] { return BusinessService::downloadPool()->activeThreadCount() == 0; }));
        }
    }
    EXPECT_EQ(trap.requests(), 0) << "nothing left for the other host";
    // The refused download must not leave a file at its target either.
    EXPECT_FALSE(QFile::exists(folder.filePath("book.epub")));

    // Without a secret the same address is sent to (it reaches the trap).
    auto outcome = std::make_shared<Outcome>();
    // A sign alone is no secret. This request also shows that the trap does catch this address,
    // without which the zero above would prove nothing.
    layer.send(request({{"sign", "s"}}, false), std::make_unique<RecordingResultListener>(outcome));
    ASSERT_TRUE(waitFor([&] { return outcome->isDestroyed(); }));
    EXPECT_EQ(outcome->successes, 1) << outcome->error.toStdString();
    EXPECT_EQ(trap.requests(), 1);
}

}  // namespace
