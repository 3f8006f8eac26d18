/*
 * Each request has its values wrapped by envelope() in the two-section body and then goes to
 * start() or startList(), with baseUrl put before the path.
 */
#include "library/request/LibraryRequestService.h"

#include "app/foundation/http/BusinessResultListener.h"

BusinessService::Fields* LibraryRequestService::tokenHeader(const QString& token) {
    return new Fields{{QStringLiteral("token"), token}};
}

BusinessService::JsonSections* LibraryRequestService::envelope(Fields* param) {
    auto* body = new JsonSections();
    body->insert(QStringLiteral("commonData"), makeCommonParam());
    if (param != nullptr) body->insert(QStringLiteral("param"), param);
    return body;
}

void LibraryRequestService::post(const QString& path, Fields* headers, Fields* param,
                                 BusinessResultListener* listener) {
    // Nothing is put between the two parts, so a path brings its own leading slash, as
    // "/api/book/v1/del" does.
    start(baseUrl + path, envelope(param), headers, listener);
}

void LibraryRequestService::postList(const QString& path, Fields* headers, Fields* param,
                                     BusinessResultListener* listener, JsonListReceiver* receiver) {
    startList(baseUrl + path, envelope(param), headers, listener, receiver);
}
