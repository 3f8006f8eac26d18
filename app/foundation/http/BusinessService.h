#pragma once

#include "app/foundation/http/HttpRequest.h"
#include "app/foundation/http/Parameter.h"
#include "app/foundation/http/ResultListener.h"

#include <QMap>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class DataEncryptionService;
class QThreadPool;

// Dispatches requests: POSTs and uploads onto the request pool, downloads onto
// a thread of their own. Every call returns at once and may be made from any
// thread. The listener reports exactly once, on the pool or download thread;
// to reach a window, give it a ReceiverListener.
//
// send, download and upload are the dispatch itself and take what they are
// given by value or unique_ptr. The run overloads are adapters for the shapes
// the clients use: they take over the maps and the listener they are handed
// (freed by the layer; the caller must not touch them afterwards), build the
// body at once and send it with the API limits.
class BusinessService : public QObject {
    Q_OBJECT
public:
    using JsonSections = QMap<QString, QMap<QString, QString>*>;
    using Fields = QMap<QString, QString>;

    explicit BusinessService(QObject* parent = nullptr) : QObject(parent) {}

    // Queues the request on the pool; a null listener drops the outcome.
    void send(HttpRequest request, std::unique_ptr<ResultListener> listener);
    // Streams request.url (a GET) into filePath on a thread of its own from
    // downloadPool() under request.limits (TransferLimits::download); filePath
    // is replaced only by a complete body. The thread frees the download's
    // objects, the listener included, after the one final report and ends.
    void download(HttpRequest request, QString filePath, std::unique_ptr<ResultListener> listener);
    // Sends text fields and files (field name to local path) as multipart form
    // data on the pool under TransferLimits::upload().
    void upload(QString url, Fields fields, Fields files, std::unique_ptr<ResultListener> listener);

    // A ready text, signed.
    void run(QString url, Fields* headers, QString rawBody, ParameterType type, DataEncryptionService* signer,
             bool useRawBody, ResultListener* listener);
    // JSON sections, signed, without a listener.
    void run(QString url, JsonSections* jsonParameters, Fields* headers, ParameterType type,
             DataEncryptionService* signer);
    // JSON sections, signed.
    void run(QString url, JsonSections* jsonParameters, Fields* headers, ParameterType type,
             DataEncryptionService* signer, ResultListener* listener);
    // A ready text, unsigned.
    void run(QString url, Fields* headers, QString rawBody, ParameterType type, bool useRawBody,
             ResultListener* listener);
    // JSON sections, unsigned, without a listener.
    void run(QString url, JsonSections* jsonParameters, Fields* headers, ParameterType type);
    // JSON sections, unsigned.
    void run(QString url, JsonSections* jsonParameters, Fields* headers, ParameterType type,
             ResultListener* listener);
    // Form entries, no headers, unsigned.
    void run(QString url, Fields* formParameters, ParameterType type, ResultListener* listener);

    // upload with the maps and the listener handed over.
    void runUpLoad(QString url, Fields* fields, Fields* files, ResultListener* listener);
    // download of url with TransferLimits::download() and the listener handed over.
    void runDownLoad(QString url, QString filePath, ResultListener* listener);
    // The GET of a file that runDownLoad sends, for a caller that adds to it.
    static HttpRequest downloadRequest(QString url);

    // Runs work on the request pool, counted by waitForRequests: work that
    // reports as a request would (a request refused before it is sent).
    static void startOnPool(std::function<void()> work);
    // Waits until every request, upload and work started on the request pool
    // has ended (-1: no limit); false if msecs passed first. Unlike
    // QThreadPool::waitForDone, which also ends and frees the pool's threads,
    // it leaves the threads and what Qt queued to them alone.
    static bool waitForRequests(int msecs = -1);

    // The request threads: as many as the processor has cores, each ending
    // after half a minute without a request. Neither this pool nor the
    // download pool is ever freed, nor are their threads (never call
    // waitForDone on them: use waitForRequests): their thread objects and
    // event queues stay for the next transfers, so that what Qt queues to a
    // transfer's thread after the transfer (or the thread) ended is still
    // delivered, and still reachable when the program ends. A network manager
    // whose connection thread is still busy when the manager goes (a peer
    // flooding it) leaves that thread to delete itself later through such a
    // queue.
    static QThreadPool* POOL;
    // The download threads: as many as there are downloads, each ending as
    // soon as its download has.
    static QThreadPool* downloadPool();

protected:
    // A request of JSON sections (the body built now, the maps freed) with the
    // headers handed over, under the API limits.
    static HttpRequest jsonRequest(QString url, JsonSections* sections, Fields* headers, ParameterType type,
                                   DataEncryptionService* signer);
};
