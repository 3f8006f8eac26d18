#pragma once

#include "app/foundation/http/BusinessResultListener.h"
#include "standin/StandInServer.h"
#include "tests/app/foundation/http/HttpTestSupport.h"
#include "tests/library/LibraryFixture.h"
#include "tests/support/TempDir.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

// A library fixture talking to a stand-in server in-process on 127.0.0.1 with
// one signed-in user.
class RequestFixture : public LibraryFixture {
protected:
    static constexpr const char* kSigning = "library-signing-string";

    TempDir serverFolder;
    std::unique_ptr<standin::StandInServer> server;
    standin::SeededUser user;
    QString token;

    void SetUp() override {
        LibraryFixture::SetUp();
        standin::StandInServer::Options options;
        options.dataDir = serverFolder.path() + "/data";
        options.signingString = kSigning;
        options.passwordIterations = 1000;
        server = std::make_unique<standin::StandInServer>(options);
        server->start();
        useServer(NetworkSettings::DefaultTimeoutSeconds);
        user = server->createUser("13800000000", "secret-1");
        token = QString::fromStdString(user.token);
    }
    // Points the request layer at the server with the given time-out. The
    // settings live in the application database, so the test's own file is
    // selected again afterwards.
    void useServer(int timeoutSeconds) {
        configureNetwork(QString::fromStdString(server->apiBase()), kSigning, timeoutSeconds);
        AppPaths::setDatabaseFilePath(database.path());
    }
    void TearDown() override {
        configureNetwork({}, {}, 0);
        server.reset();
        LibraryFixture::TearDown();
    }

    // A business listener of the kind the library's jobs derive from, with
    // what it saw kept beyond its deletion by the request layer.
    class Listener : public BusinessResultListener {
    public:
        explicit Listener(std::shared_ptr<Outcome> outcome) : outcome(std::move(outcome)) {}
        ~Listener() override { outcome->recordDestruction(); }
        void onSuccess(QByteArray body) override { outcome->recordSuccess(body); }
        void onFail(int code, QString message) override { outcome->recordFailure({}, code, message); }
        void onProgress(qint64 done, qint64 total) override { outcome->recordProgress(done, total); }

    private:
        std::shared_ptr<Outcome> outcome;
    };

    // Runs one builder call and waits until the request layer has reported
    // and deleted the listener.
    template <typename Call>
    std::shared_ptr<Outcome> send(Call call) {
        auto outcome = std::make_shared<Outcome>();
        call(new Listener(outcome));
        EXPECT_TRUE(waitFor([&] { return outcome->isDestroyed(); }));
        EXPECT_EQ(outcome->reportsBeforeDestruction, 1);
        return outcome;
    }

    standin::LoggedRequest lastRequest() const {
        const auto log = server->requestLog();
        return log.empty() ? standin::LoggedRequest{} : log.back();
    }
    static QJsonObject json(const std::string& body) {
        return QJsonDocument::fromJson(QByteArray::fromStdString(body)).object();
    }
};
