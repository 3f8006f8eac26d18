#pragma once

#include "app/foundation/http/Parameter.h"

#include <QMap>
#include <QObject>
#include <QString>

class DataEncryptionService;
class QThreadPool;
class ResultListener;

// Dispatches requests: POSTs and uploads onto the request pool, downloads onto
// a thread of their own. Every call returns at once; the maps and the listener
// are handed over with the call and freed by the layer after the final report.
class BusinessService : public QObject {
    Q_OBJECT
public:
    using JsonSections = QMap<QString, QMap<QString, QString>*>;
    using Fields = QMap<QString, QString>;

    explicit BusinessService(QObject* parent = nullptr) : QObject(parent) {}

    void run(QString url, Fields* headers, QString rawBody, ParameterType type, DataEncryptionService* signer,
             bool useRawBody, ResultListener* listener);
    void run(QString url, JsonSections* jsonParameters, Fields* headers, ParameterType type,
             DataEncryptionService* signer);
    void run(QString url, JsonSections* jsonParameters, Fields* headers, ParameterType type,
             DataEncryptionService* signer, ResultListener* listener);
    void run(QString url, Fields* headers, QString rawBody, ParameterType type, bool useRawBody,
             ResultListener* listener);
    void run(QString url, JsonSections* jsonParameters, Fields* headers, ParameterType type);
    void run(QString url, JsonSections* jsonParameters, Fields* headers, ParameterType type,
             ResultListener* listener);
    void run(QString url, Fields* formParameters, ParameterType type, ResultListener* listener);

    // Uploads files and text fields as multipart form data on the request pool.
    void runUpLoad(QString url, Fields* fields, Fields* files, ResultListener* listener);
    // Streams url into filePath on a new thread; the thread ends after the one
    // final report and frees its objects, the listener included.
    void runDownLoad(QString url, QString filePath, ResultListener* listener);

    // The request pool: Qt's global pool, which nothing else uses.
    static QThreadPool* POOL;
};
