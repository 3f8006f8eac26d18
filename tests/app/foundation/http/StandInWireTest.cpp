#include "app/foundation/http/AbstractService.h"
#include "app/foundation/http/NetworkSettings.h"

#include "standin/StandInServer.h"
#include "tests/app/foundation/http/HttpTestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Fields = BusinessService::Fields;
using Sections = BusinessService::JsonSections;

// The request layer against the stand-in server, which checks signs and reads
// bodies with code of its own: passing here means both agree on the wire.
class StandInWire : public ::testing::Test {
protected:
    void SetUp() override {
        // The options are filled in before the server is built from them; the user can be created
        // only once the server exists.
        options.dataDir = dir.path().toStdString();
        options.signingString = "wire-signing-string";
        options.passwordIterations = 1000;
        server = std::make_unique<standin::StandInServer>(options);
        server->start();
        user = server->createUser("13800000001", "secret");
    }
    // The settings are not part of the fixture and would otherwise carry over to later tests in
    // the same process.
    void TearDown() override { configureNetwork({}, {}, 0); }

    std::shared_ptr<Outcome> call(const QString& path, const Fields& param, const QString& token) {
        auto outcome = std::make_shared<Outcome>();
        auto* sections = new Sections();
        sections->insert("commonData", AbstractService::makeCommonParam());
        sections->insert("param", new Fields(param));
        // A local service is enough because the wait below ends only when the listener has been
        // freed, before the service leaves its scope.
        AbstractService service;
        service.start(QString::fromStdString(server->apiBase()) + path, sections, new Fields{{"token", token}},
                      new RecordingBusinessListener(outcome));
        EXPECT_TRUE(waitFor([&] { return outcome->isDestroyed(); }));
        return outcome;
    }

    // Declared before the server, so the folder is removed only after the server that keeps its
    // data there has been destroyed.
    QTemporaryDir dir;
    standin::StandInServer::Options options;
    std::unique_ptr<standin::StandInServer> server;
    standin::SeededUser user;
};

TEST_F(StandInWire, SignedRequestsOfTheApplicationPassTheServersChecks) {
    configureNetwork(QString::fromStdString(server->apiBase()), QString::fromStdString(options.signingString),
                     NetworkSettings::DefaultTimeoutSeconds);
    // Quotes, a backslash, spaces and Chinese characters have to be escaped in the body, yet give
    // the same sign on both sides and come back unchanged.
    const QString name = QStringLiteral("诗 \"选\" \\ 卷一");
    const auto added = call("/api/category/v1/add", {{"categoryName", name}, {"parentId", "-1"}},
                            QString::fromStdString(user.token));
    ASSERT_EQ(added->successes, 1) << added->code << " " << added->message.toStdString();
    const QJsonObject data = QJsonDocument::fromJson(added->body).object().value("data").toObject();
    EXPECT_EQ(data.value("categoryName").toString(), name);
    // Sent as the text "-1" but answered as a JSON number: toInt() would give 0 for a string.
    EXPECT_EQ(data.value("parentId").toInt(), -1);

    // The sign is still right here and only the token is unknown, so the failure is 905 and not
    // the 902 of a bad sign.
    const auto signedOut = call("/api/category/v1/add", {{"categoryName", "x"}, {"parentId", "-1"}}, "ended");
    EXPECT_EQ(signedOut->failures, 1);
    EXPECT_EQ(signedOut->code, 905);

    // Changes the application's signing string while the server keeps its own. The token is the
    // valid one from above, so the 902 can come only from the sign.
    configureNetwork(QString::fromStdString(server->apiBase()), "another-signing-string",
                     NetworkSettings::DefaultTimeoutSeconds);
    const auto badSign = call("/api/category/v1/add", {{"categoryName", "x"}, {"parentId", "-1"}},
                              QString::fromStdString(user.token));
    EXPECT_EQ(badSign->code, 902);
}

}  // namespace
