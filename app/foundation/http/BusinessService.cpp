/*
 * Turns the clients' various argument shapes into requests and runs them on thread pools. The run
 * overloads end in send, which wraps the request in a task for startOnPool; uploads take the same
 * road through upload. That path shares a mutex-guarded count, raised before queuing and lowered
 * after the work, on which waitForRequests sleeps. Downloads go straight to a separate pool and
 * are not counted.
 */
#include "app/foundation/http/BusinessService.h"

#include "app/foundation/http/HttpDownLoadTask.h"
#include "app/foundation/http/HttpTask.h"
#include "app/foundation/http/HttpUpLoadTask.h"

#include <QThread>
#include <QThreadPool>

#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>

namespace {

// Never freed: a transfer still running when the program ends goes with it,
// and what Qt queued to one of the pool's threads stays reachable.
QThreadPool* keptPool(int maxThreads, int expiryMs) {
    auto* pool = new QThreadPool();
    pool->setMaxThreadCount(maxThreads);
    pool->setExpiryTimeout(expiryMs);
    return pool;
}

// The handed-over map's entries, the map itself freed.
BusinessService::Fields take(BusinessService::Fields* fields) {
    // Frees the map on return; a null pointer stands for no entries.
    std::unique_ptr<BusinessService::Fields> owned(fields);
    return owned ? std::move(*owned) : BusinessService::Fields();
}

HttpRequest request(QString url, BusinessService::Fields* headers, ParameterType type,
                    DataEncryptionService* signer) {
    HttpRequest request;
    request.url = std::move(url);
    request.headers = take(headers);
    request.type = type;
    request.signer = signer;
    return request;
}

HttpRequest textRequest(QString url, BusinessService::Fields* headers, QString rawBody, ParameterType type,
                        DataEncryptionService* signer, bool useRawBody) {
    HttpRequest built = request(std::move(url), headers, type, signer);
    if (useRawBody) built.body = std::move(rawBody);
    return built;
}

// The work started on the request pool and not yet ended, with what it holds.
struct RunningRequests {
    // Guards count; idle is signalled when count falls to zero.
    std::mutex mutex;
    std::condition_variable idle;
    int count = 0;
};

RunningRequests& runningRequests() {
    static RunningRequests* const running = new RunningRequests();  // outlives any request thread
    return *running;
}

}  // namespace

// Built during static initialisation, whose order between source files is not fixed, so no other
// file's static initialiser may start work.
QThreadPool* BusinessService::POOL = keptPool(QThread::idealThreadCount(), 30000);

HttpRequest BusinessService::jsonRequest(QString url, JsonSections* sections, Fields* headers, ParameterType type,
                                         DataEncryptionService* signer) {
    HttpRequest built = request(std::move(url), headers, type, signer);
    if (sections) {
        // The text is built before the maps go; other types and empty sections get no body here,
        // yet their maps are freed too.
        if (type == Parameter::Json && !sections->isEmpty()) built.body = Parameter::jsonText(*sections);
        // Deletes the inner maps, then the outer one below. An inner map must come from new and
        // appear under one key only, or it would be deleted twice.
        qDeleteAll(*sections);
        delete sections;
    }
    return built;
}

void BusinessService::send(HttpRequest request, std::unique_ptr<ResultListener> listener) {
    // Shared, because startOnPool takes a std::function, whose content must be copyable, and a
    // lambda holding a unique_ptr is not.
    auto task = std::make_shared<HttpTask>(std::move(request), std::move(listener));
    startOnPool([task] { task->run(); });
}

void BusinessService::startOnPool(std::function<void()> work) {
    RunningRequests& running = runningRequests();
    {
        const std::lock_guard<std::mutex> lock(running.mutex);
        // Raised before the pool gets the work, so a waiter cannot find zero while the work is
        // still queued.
        ++running.count;
    }
    // The lambda is mutable so that it can clear its own copy of work.
    POOL->start([work = std::move(work)]() mutable {
        work();
        work = nullptr;  // what the work holds (its listener) goes before it counts as ended
        RunningRequests& running = runningRequests();
        const std::lock_guard<std::mutex> lock(running.mutex);
        // With two works running, the first to end leaves 1 and wakes nobody; the second reaches 0
        // and wakes every waiter, which can check the count once this lock is released.
        if (--running.count == 0) running.idle.notify_all();
    });
}

bool BusinessService::waitForRequests(int msecs) {
    RunningRequests& running = runningRequests();
    std::unique_lock<std::mutex> lock(running.mutex);
    // Tested before sleeping and after each wake-up, so with nothing running the call returns true
    // at once, and msecs 0 merely asks. Work on the request pool must not wait here without limit:
    // it is itself counted, so the count would never reach zero.
    const auto ended = [&] { return running.count == 0; };
    if (msecs < 0) {
        running.idle.wait(lock, ended);
        return true;
    }
    // Returns the state of the count at the deadline, so work that ends just in time still gives
    // true.
    return running.idle.wait_for(lock, std::chrono::milliseconds(msecs), ended);
}

void BusinessService::download(HttpRequest request, QString filePath, std::unique_ptr<ResultListener> listener) {
    downloadPool()->start(new HttpDownLoadTask(std::move(request), std::move(filePath), std::move(listener)));
}

QThreadPool* BusinessService::downloadPool() {
    static QThreadPool* const pool = keptPool(std::numeric_limits<int>::max(), 0);
    return pool;
}

void BusinessService::upload(QString url, Fields fields, Fields files, std::unique_ptr<ResultListener> listener) {
    auto task =
        std::make_shared<HttpUpLoadTask>(std::move(url), std::move(fields), std::move(files), std::move(listener));
    startOnPool([task] { task->run(); });
}

void BusinessService::run(QString url, Fields* headers, QString rawBody, ParameterType type,
                          DataEncryptionService* signer, bool useRawBody, ResultListener* listener) {
    send(textRequest(std::move(url), headers, std::move(rawBody), type, signer, useRawBody),
         std::unique_ptr<ResultListener>(listener));
}

void BusinessService::run(QString url, JsonSections* jsonParameters, Fields* headers, ParameterType type,
                          DataEncryptionService* signer) {
    // The null is the listener; the JsonSections pointer selects the sections overload.
    run(std::move(url), jsonParameters, headers, type, signer, nullptr);
}

void BusinessService::run(QString url, JsonSections* jsonParameters, Fields* headers, ParameterType type,
                          DataEncryptionService* signer, ResultListener* listener) {
    send(jsonRequest(std::move(url), jsonParameters, headers, type, signer), std::unique_ptr<ResultListener>(listener));
}

void BusinessService::run(QString url, Fields* headers, QString rawBody, ParameterType type, bool useRawBody,
                          ResultListener* listener) {
    run(std::move(url), headers, std::move(rawBody), type, nullptr, useRawBody, listener);
}

void BusinessService::run(QString url, JsonSections* jsonParameters, Fields* headers, ParameterType type) {
    run(std::move(url), jsonParameters, headers, type, nullptr, nullptr);
}

void BusinessService::run(QString url, JsonSections* jsonParameters, Fields* headers, ParameterType type,
                          ResultListener* listener) {
    run(std::move(url), jsonParameters, headers, type, nullptr, listener);
}

void BusinessService::run(QString url, Fields* formParameters, ParameterType type, ResultListener* listener) {
    HttpRequest built = request(std::move(url), nullptr, type, nullptr);
    // Taken for any type, so the map is freed even when no form body is built.
    const Fields entries = take(formParameters);
    if (type == Parameter::Form && !entries.isEmpty()) built.body = Parameter::formText(entries);
    send(std::move(built), std::unique_ptr<ResultListener>(listener));
}

void BusinessService::runUpLoad(QString url, Fields* fields, Fields* files, ResultListener* listener) {
    upload(std::move(url), take(fields), take(files), std::unique_ptr<ResultListener>(listener));
}

HttpRequest BusinessService::downloadRequest(QString url) {
    // Returned by value, so a caller may add headers before passing it to download.
    HttpRequest request;
    request.method = QByteArrayLiteral("GET");
    request.url = std::move(url);
    request.headers.insert(QStringLiteral("Content-Type"), QStringLiteral("application/octet-stream"));
    request.limits = TransferLimits::download();
    return request;
}

void BusinessService::runDownLoad(QString url, QString filePath, ResultListener* listener) {
    download(downloadRequest(std::move(url)), std::move(filePath), std::unique_ptr<ResultListener>(listener));
}
