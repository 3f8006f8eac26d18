/*
 * Prepares calls to the API server and hands them to the inherited dispatch. JSON requests get the
 * shared signer, while uploads are passed on without one; both have the reply interpreted by a
 * wrapping listener before the business listener hears of it. Downloads use a plain-text wrapper
 * instead. Header, section and file maps passed in are taken over and freed.
 */
#include "app/foundation/http/AbstractService.h"

#include "app/foundation/config/AppConfigService.h"
#include "app/foundation/http/AppDataEncryptionService.h"
#include "app/foundation/http/JsonListResultListener.h"
#include "app/foundation/http/JsonResultListener.h"
#include "app/foundation/http/NetworkSettings.h"
#include "app/foundation/http/PlainTextResultListener.h"

#include <QDateTime>

namespace {
// Stateless, so one signer serves every request.
AppDataEncryptionService signer;
}

// The address is read once here, so a later settings change does not reach an existing client.
AbstractService::AbstractService() : baseUrl(NetworkSettings::apiBaseUrl()) {}

void AbstractService::start(QString url, JsonSections* parameters, Fields* headers,
                            AbstractBusinessResultListener* listener) {
    run(url, parameters, headers, Parameter::Json, &signer, new JsonResultListener(listener));
}

void AbstractService::start(QString url, Fields* headers, QString json, bool useRawBody,
                            AbstractBusinessResultListener* listener) {
    // Without useRawBody the text is not placed in the request, and the signature then does not
    // cover it.
    run(url, headers, json, Parameter::Json, &signer, useRawBody, new JsonResultListener(listener));
}

void AbstractService::startList(QString url, JsonSections* parameters, Fields* headers,
                                AbstractBusinessResultListener* listener, JsonListReceiver* receiver) {
    HttpRequest request = jsonRequest(std::move(url), parameters, headers, Parameter::Json, &signer);
    // The maps are already freed at this point; only the limits differ from start.
    request.limits = TransferLimits::apiList();
    if (receiver)
        send(std::move(request), std::make_unique<JsonListResultListener>(listener, receiver));
    else
        send(std::move(request), std::make_unique<JsonResultListener>(listener));
}

void AbstractService::startUpLoad(QString url, Fields* fields, Fields* files,
                                  AbstractBusinessResultListener* listener) {
    runUpLoad(url, fields, files, new JsonResultListener(listener));
}

void AbstractService::startDownLoad(QString url, QString filePath, AbstractBusinessResultListener* listener) {
    runDownLoad(url, filePath, new PlainTextResultListener(listener));
}

void AbstractService::startDownLoad(QString url, QString filePath, qint64 expectedBytes,
                                    AbstractBusinessResultListener* listener) {
    // Unlike downloadRequest, this sets the limits from the expected size and adds no Content-Type
    // header.
    HttpRequest request;
    request.method = QByteArrayLiteral("GET");
    request.url = std::move(url);
    request.limits = TransferLimits::download(expectedBytes);
    download(std::move(request), std::move(filePath), std::make_unique<PlainTextResultListener>(listener));
}

BusinessService::Fields* AbstractService::makeCommonParam() {
    // The caller owns the map; placed among a request's sections, it is freed with them by
    // jsonRequest.
    auto* common = new Fields();
    common->insert(QStringLiteral("terminal"), AppConfigService::getOSName());
    common->insert(QStringLiteral("timestamp"), QString::number(QDateTime::currentMSecsSinceEpoch()));
    return common;
}
