#pragma once

#include "app/foundation/http/AbstractBusinessResultListener.h"
#include "app/foundation/http/ResultListener.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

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
};

class RecordingResultListener : public ResultListener {
public:
    explicit RecordingResultListener(std::shared_ptr<Outcome> outcome) : outcome(std::move(outcome)) {}
    ~RecordingResultListener() override {
        std::lock_guard<std::mutex> lock(outcome->mutex);
        outcome->destroyed = true;
        outcome->reportsBeforeDestruction = outcome->successes + outcome->failures;
        outcome->destroyThread = std::this_thread::get_id();
    }
    void onSuccess(QByteArray body) override {
        std::lock_guard<std::mutex> lock(outcome->mutex);
        ++outcome->successes;
        outcome->body = body;
        outcome->reportThread = std::this_thread::get_id();
    }
    void onFail(QByteArray error) override {
        std::lock_guard<std::mutex> lock(outcome->mutex);
        ++outcome->failures;
        outcome->error = error;
        outcome->reportThread = std::this_thread::get_id();
    }
    void onProgress(qint64 done, qint64 total) override {
        std::lock_guard<std::mutex> lock(outcome->mutex);
        outcome->progress.emplace_back(done, total);
    }

private:
    std::shared_ptr<Outcome> outcome;
};

class RecordingBusinessListener : public AbstractBusinessResultListener {
public:
    explicit RecordingBusinessListener(std::shared_ptr<Outcome> outcome) : outcome(std::move(outcome)) {}
    ~RecordingBusinessListener() override {
        std::lock_guard<std::mutex> lock(outcome->mutex);
        outcome->destroyed = true;
        outcome->reportsBeforeDestruction = outcome->successes + outcome->failures;
        outcome->destroyThread = std::this_thread::get_id();
    }
    void onSuccess(QByteArray body) override {
        std::lock_guard<std::mutex> lock(outcome->mutex);
        ++outcome->successes;
        outcome->body = body;
        outcome->reportThread = std::this_thread::get_id();
    }
    void onFail(int code, QString message) override {
        std::lock_guard<std::mutex> lock(outcome->mutex);
        ++outcome->failures;
        outcome->code = code;
        outcome->message = message;
        outcome->reportThread = std::this_thread::get_id();
    }
    void onProgress(qint64 done, qint64 total) override {
        std::lock_guard<std::mutex> lock(outcome->mutex);
        outcome->progress.emplace_back(done, total);
    }

private:
    std::shared_ptr<Outcome> outcome;
};

// Waits until the condition holds, running this thread's events meanwhile
// (finished download threads are deleted by the application's event loop).
// The bound is only a watchdog against hangs.
inline bool waitFor(const std::function<bool()>& condition, int timeoutMs = 60000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}
