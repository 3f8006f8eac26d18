#pragma once

#include "account/config/UserConfigService.h"
#include "account/user/UserService.h"
#include "app/foundation/config/AppPaths.h"
#include "app/foundation/record/User.h"
#include "standin/StandInServer.h"
#include "tests/app/foundation/http/HttpTestSupport.h"
#include "tests/support/TempDir.h"
#include "tests/support/qt/TestDatabase.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <gtest/gtest.h>

#include <memory>

inline QString q(const std::string& text) { return QString::fromStdString(text); }

// A fresh database and the guest as current user for every case; requests go
// to a stand-in server in this process (127.0.0.1, an ephemeral port), which
// checks their signatures and tokens, with one registered user.
class AccountTest : public ::testing::Test {
protected:
    static constexpr const char* kSigning = "account-test-signing-string";
    static constexpr const char* kPhone = "13100000000";
    static constexpr const char* kPassword = "pw-1";

    TestDatabase database;
    TempDir serverFolder;
    std::unique_ptr<standin::StandInServer> server;
    standin::SeededUser seeded;
    std::unique_ptr<UserConfigService> settings;

    void SetUp() override {
        UserService::resetUser();
        standin::StandInServer::Options options;
        options.dataDir = serverFolder.path() + "/data";
        options.signingString = kSigning;
        options.passwordIterations = 1000;
        server = std::make_unique<standin::StandInServer>(options);
        server->start();
        seeded = server->createUser(kPhone, kPassword, "读者甲");
        useApi(q(server->apiBase()));
        settings = std::make_unique<UserConfigService>();
        settings->init(User::NoneLoginUserId);
    }
    void TearDown() override {
        configureNetwork({}, {}, 0);
        server.reset();
        UserService::resetUser();
    }

    // Requests go to the address from now on, with the given transfer time-out.
    // (Storing the settings makes the home database current: the case's own
    // is made current again.)
    void useApi(const QString& baseUrl, int timeoutSeconds = NetworkSettings::DefaultTimeoutSeconds) {
        configureNetwork(baseUrl, QString::fromLatin1(kSigning), timeoutSeconds);
        AppPaths::setDatabaseFilePath(database.path());
    }
    // The path answers a 900 reply with the given "data" member (raw JSON
    // text) instead of its own, until cleared.
    void lie(const std::string& path, const std::string& data) {
        server->scriptFault(path, standin::Fault::body(R"({"statusCode":900,"msg":"成功","data":)" + data + "}"));
    }
    std::size_t requestCount() const { return server->requestLog().size(); }
    bool waitForRequests(std::size_t n) {
        return waitFor([&] { return requestCount() >= n; });
    }
    standin::LoggedRequest lastRequest() const { return server->requestLog().back(); }
    static std::string header(const standin::LoggedRequest& request, const std::string& name) {
        const auto it = request.headers.find(name);
        return it == request.headers.end() ? std::string() : it->second;
    }
    // The JSON body of a received request.
    static QJsonObject bodyOf(const standin::LoggedRequest& request) {
        return QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
    }
};
