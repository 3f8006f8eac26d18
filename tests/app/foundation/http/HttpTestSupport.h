#pragma once

#include "app/foundation/config/AppConfigService.h"
#include "app/foundation/config/ConfigBaseService.h"
#include "app/foundation/http/AbstractBusinessResultListener.h"
#include "app/foundation/http/NetworkSettings.h"
#include "app/foundation/http/ResultListener.h"
#include "tests/support/http/HostilePeer.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QEventLoop>
#include <QList>
#include <QNetworkProxy>
#include <QPair>
#include <QPointer>
#include <QThread>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

// What the listeners of one request saw, shared with the test so it survives
// the listener (the request layer deletes listeners after their report).
struct Outcome {
    std::mutex mutex;
    int successes = 0;
    int failures = 0;
    QByteArray body;
    QByteArray error;  // transport level
    int code = 0;      // business level
    QString message;
    std::vector<std::pair<qint64, qint64>> progress;
    bool destroyed = false;
    int reportsBeforeDestruction = -1;
    std::thread::id reportThread;
    std::thread::id destroyThread;

    int reports() {
        std::lock_guard<std::mutex> lock(mutex);
        return successes + failures;
    }
    bool isDestroyed() {
        std::lock_guard<std::mutex> lock(mutex);
        return destroyed;
    }

    void recordSuccess(const QByteArray& bytes) {
        std::lock_guard<std::mutex> lock(mutex);
        ++successes;
        body = bytes;
        recordThread();
    }
    void recordFailure(const QByteArray& text, int failureCode, const QString& failureMessage) {
        std::lock_guard<std::mutex> lock(mutex);
        ++failures;
        error = text;
        code = failureCode;
        message = failureMessage;
        recordThread();
    }
    void recordProgress(qint64 done, qint64 total) {
        std::lock_guard<std::mutex> lock(mutex);
        progress.emplace_back(done, total);
    }
    void recordDestruction() {
        std::lock_guard<std::mutex> lock(mutex);
        destroyed = true;
        reportsBeforeDestruction = successes + failures;
        destroyThread = std::this_thread::get_id();
    }

private:
    void recordThread() { reportThread = std::this_thread::get_id(); }
};

class RecordingResultListener : public ResultListener {
public:
    explicit RecordingResultListener(std::shared_ptr<Outcome> outcome) : outcome(std::move(outcome)) {}
    ~RecordingResultListener() override { outcome->recordDestruction(); }
    void onSuccess(QByteArray body) override { outcome->recordSuccess(body); }
    void onFail(QByteArray error) override { outcome->recordFailure(error, 0, QString()); }
    void onProgress(qint64 done, qint64 total) override { outcome->recordProgress(done, total); }

private:
    std::shared_ptr<Outcome> outcome;
};

class RecordingBusinessListener : public AbstractBusinessResultListener {
public:
    explicit RecordingBusinessListener(std::shared_ptr<Outcome> outcome) : outcome(std::move(outcome)) {}
    ~RecordingBusinessListener() override { outcome->recordDestruction(); }
    void onSuccess(QByteArray body) override { outcome->recordSuccess(body); }
    void onFail(int code, QString message) override { outcome->recordFailure(QByteArray(), code, message); }
    void onProgress(qint64 done, qint64 total) override { outcome->recordProgress(done, total); }

private:
    std::shared_ptr<Outcome> outcome;
};

// Waits until the condition holds, running an event loop on this thread
// meanwhile, so that events arrive in order and deferred deletes run as in the
// application (finished download threads, jobs after their reply). The bound
// is only a watchdog against hangs.
inline bool waitFor(const std::function<bool()>& condition, int timeoutMs = 60000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QEventLoop loop;
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// Stores request-layer settings in the application settings under the test's
// HOME (an empty text removes a setting) and has them read again.
inline void storeNetworkSettings(const QList<QPair<QString, QString>>& values) {
    AppConfigService app;
    ConfigBaseService settings(AppConfigService::getDatabasePath());
    settings.init();
    settings.reset(QStringLiteral("app"), QStringLiteral("appConfig"));
    for (const auto& value : values) {
        if (value.second.isEmpty())
            settings.deleteValueByName(value.first);
        else
            settings.setStringValueByName(value.first, value.second);
    }
    NetworkSettings::reload();
}

inline QString positiveOrNone(int value) { return value > 0 ? QString::number(value) : QString(); }

// The server's address, the signing string and the time-out (an empty text or
// 0 removes a setting).
inline void configureNetwork(const QString& apiBaseUrl, const QString& signingString, int timeoutSeconds) {
    storeNetworkSettings({{NetworkSettings::ApiBaseUrlKey, apiBaseUrl},
                          {NetworkSettings::SigningStringKey, signingString},
                          {NetworkSettings::TimeoutSecondsKey, positiveOrNone(timeoutSeconds)}});
}

// The reply caps of an API call (KiB) and of a list endpoint (MiB); 0 removes
// a setting, so the default holds again.
inline void configureReplyLimits(int apiKiB, int listMiB) {
    storeNetworkSettings({{NetworkSettings::ApiReplyLimitKiBKey, positiveOrNone(apiKiB)},
                          {NetworkSettings::ApiListReplyLimitMiBKey, positiveOrNone(listMiB)}});
}

// Where a request to a plain-http address off this machine would go, without
// anything leaving the machine: while it lives, Qt routes every request to a
// host that is not this machine through a scripted peer on 127.0.0.1 as its
// HTTP proxy (Qt sends loopback requests past a proxy), which answers 200
// with an empty JSON object and counts what reached it.
class OffMachineTrap {
public:
    OffMachineTrap() {
        peer.script({{"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n"
                      "Connection: close\r\n\r\n{}"}});
        const std::string url = peer.url("");
        const int port = std::stoi(url.substr(url.rfind(':') + 1));
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"),
                                                         static_cast<quint16>(port)));
    }
    ~OffMachineTrap() { QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy)); }
    OffMachineTrap(const OffMachineTrap&) = delete;
    OffMachineTrap& operator=(const OffMachineTrap&) = delete;

    // Requests that reached the trap.
    int requests() const { return peer.connections(); }

private:
    HostilePeer peer;
};
