#include "app/foundation/http/HttpTask.h"

#include "app/foundation/http/HttpService.h"
#include "app/foundation/http/ResultListener.h"

HttpTask::HttpTask(QString url, QMap<QString, QMap<QString, QString>*>* jsonParameters,
                   QMap<QString, QString>* headers, ParameterType type, ResultListener* listener,
                   DataEncryptionService* signer)
    : parameterType(type), url(std::move(url)), jsonParameters(jsonParameters), headers(headers),
      listener(listener), encryptionService(signer) {
    setAutoDelete(true);
}

HttpTask::HttpTask(QString url, QMap<QString, QString>* headers, QString rawBody, ParameterType type,
                   DataEncryptionService* signer, bool useRawBody, ResultListener* listener)
    : parameterType(type), useRawBody(useRawBody), rawBody(std::move(rawBody)), url(std::move(url)),
      headers(headers), listener(listener), encryptionService(signer) {
    setAutoDelete(true);
}

HttpTask::HttpTask(QString url, QMap<QString, QString>* formParameters, ParameterType type, ResultListener* listener)
    : parameterType(type), url(std::move(url)), formParameters(formParameters), listener(listener) {
    setAutoDelete(true);
}

HttpTask::~HttpTask() {
    delete headers;
    if (jsonParameters) qDeleteAll(*jsonParameters);
    delete jsonParameters;
    delete formParameters;
    delete listener;
}

void HttpTask::run() {
    Parameter parameter;
    parameter.headers = headers;
    QString address = url;
    QString* builtBody = nullptr;
    if (useRawBody) {
        parameter.url = &address;
        parameter.body = &rawBody;
    } else if (parameterType == Parameter::Form) {
        Parameter::buildParameter(&address, formParameters, &parameter);
        builtBody = parameter.body;
    } else if (parameterType == Parameter::Json) {
        Parameter::buildJsonParameter(&address, jsonParameters, &parameter);
        builtBody = parameter.body;
    } else {
        parameter.url = &address;
    }

    HttpService service;
    service.post(&parameter, parameterType, encryptionService, listener);
    delete builtBody;
    delete listener;
    listener = nullptr;
}
