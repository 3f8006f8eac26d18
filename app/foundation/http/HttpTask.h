#pragma once

#include "app/foundation/http/Parameter.h"

#include <QMap>
#include <QObject>
#include <QRunnable>
#include <QString>

class DataEncryptionService;
class ResultListener;

// One POST on a request-pool thread. Owns what the caller handed over (header
// map, listener and the JSON or form maps) and frees it once the listener has
// reported; the signer is not owned.
class HttpTask : public QObject, public QRunnable {
    Q_OBJECT
public:
    HttpTask(QString url, QMap<QString, QMap<QString, QString>*>* jsonParameters, QMap<QString, QString>* headers,
             ParameterType type, ResultListener* listener, DataEncryptionService* signer);
    HttpTask(QString url, QMap<QString, QString>* headers, QString rawBody, ParameterType type,
             DataEncryptionService* signer, bool useRawBody, ResultListener* listener);
    HttpTask(QString url, QMap<QString, QString>* formParameters, ParameterType type, ResultListener* listener);
    ~HttpTask() override;

    void run() override;

private:
    ParameterType parameterType = -1;
    bool useRawBody = false;
    QString rawBody;
    QString url;
    QMap<QString, QMap<QString, QString>*>* jsonParameters = nullptr;
    QMap<QString, QString>* formParameters = nullptr;
    QMap<QString, QString>* headers = nullptr;
    ResultListener* listener = nullptr;
    DataEncryptionService* encryptionService = nullptr;
};
