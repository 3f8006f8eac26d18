#include "app/foundation/http/BusinessService.h"

#include "app/foundation/http/HttpDownLoadTask.h"
#include "app/foundation/http/HttpTask.h"
#include "app/foundation/http/HttpUpLoadTask.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

QThreadPool* BusinessService::POOL = QThreadPool::globalInstance();

void BusinessService::run(QString url, Fields* headers, QString rawBody, ParameterType type,
                          DataEncryptionService* signer, bool useRawBody, ResultListener* listener) {
    POOL->start(new HttpTask(url, headers, rawBody, type, signer, useRawBody, listener), 0);
}

void BusinessService::run(QString url, JsonSections* jsonParameters, Fields* headers, ParameterType type,
                          DataEncryptionService* signer) {
    run(url, jsonParameters, headers, type, signer, nullptr);
}

void BusinessService::run(QString url, JsonSections* jsonParameters, Fields* headers, ParameterType type,
                          DataEncryptionService* signer, ResultListener* listener) {
    POOL->start(new HttpTask(url, jsonParameters, headers, type, listener, signer), 0);
}

void BusinessService::run(QString url, Fields* headers, QString rawBody, ParameterType type, bool useRawBody,
                          ResultListener* listener) {
    run(url, headers, rawBody, type, nullptr, useRawBody, listener);
}

void BusinessService::run(QString url, JsonSections* jsonParameters, Fields* headers, ParameterType type) {
    run(url, jsonParameters, headers, type, nullptr, nullptr);
}

void BusinessService::run(QString url, JsonSections* jsonParameters, Fields* headers, ParameterType type,
                          ResultListener* listener) {
    run(url, jsonParameters, headers, type, nullptr, listener);
}

void BusinessService::run(QString url, Fields* formParameters, ParameterType type, ResultListener* listener) {
    POOL->start(new HttpTask(url, formParameters, type, listener), 0);
}

void BusinessService::runUpLoad(QString url, Fields* fields, Fields* files, ResultListener* listener) {
    POOL->start(new HttpUpLoadTask(url, files, fields, listener), 0);
}

void BusinessService::runDownLoad(QString url, QString filePath, ResultListener* listener) {
    // The thread is not a child of this dispatcher, so a dispatcher that goes
    // away first cannot destroy a running thread. It belongs to the application
    // thread, whose event loop deletes it once it has finished.
    auto* thread = new QThread();
    auto* task = new HttpDownLoadTask(filePath, url, listener);
    task->moveToThread(thread);
    connect(thread, &QThread::started, task, &HttpDownLoadTask::run);
    connect(task, &HttpDownLoadTask::done, thread, &QThread::quit, Qt::DirectConnection);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    if (QCoreApplication* app = QCoreApplication::instance()) thread->moveToThread(app->thread());
    thread->start();
}
