#pragma once

#include "account/config/UserConfigService.h"
#include "account/user/UserService.h"
#include "app/foundation/config/AppPaths.h"
#include "app/foundation/record/User.h"
#include "tests/app/foundation/http/HttpTestSupport.h"
#include "tests/support/http/LoopbackServer.h"
#include "tests/support/qt/TestDatabase.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <gtest/gtest.h>

#include <memory>

inline QString q(const std::string& text) { return QString::fromStdString(text); }

// A fresh database and the guest as current user for every case; requests go
// to a loopback server that checks their signature.
class AccountTest : public ::testing::Test {
protected:
    static constexpr const char* kSigning = "account-test-signing-string";

    TestDatabase database;
    LoopbackServer server;
    std::unique_ptr<UserConfigService> settings;

    void SetUp() override {
        UserService::resetUser();
        server.setSigningString(kSigning);
        useApi(q(server.url("")));
        settings = std::make_unique<UserConfigService>();
        settings->init(User::NoneLoginUserId);
    }
    void TearDown() override {
        configureNetwork({}, {}, 0);
        UserService::resetUser();
    }

    // Requests go to the address from now on, with the given transfer time-out.
    // (Storing the settings makes the home database current: the case's own
    // is made current again.)
    void useApi(const QString& baseUrl, int timeoutSeconds = NetworkSettings::DefaultTimeoutSeconds) {
        configureNetwork(baseUrl, QString::fromLatin1(kSigning), timeoutSeconds);
        AppPaths::setDatabaseFilePath(database.path());
    }
    // A 900 reply with the given "data" member (raw JSON text).
    static LoopbackServer::Reply ok(const std::string& data) {
        return {200, R"({"statusCode":900,"msg":"ok","data":)" + data + "}"};
    }
    // Waits until the server has received n requests.
    bool waitForRequests(std::size_t n) {
        return waitFor([&] { return server.requestCount() >= n; });
    }
    // The JSON body of a received request.
    static QJsonObject bodyOf(const LoopbackServer::Request& request) {
        return QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
    }
};
