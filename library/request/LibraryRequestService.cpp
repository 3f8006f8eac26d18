#include "library/request/LibraryRequestService.h"

#include "app/foundation/http/BusinessResultListener.h"

BusinessService::Fields* LibraryRequestService::tokenHeader(const QString& token) {
    return new Fields{{QStringLiteral("token"), token}};
}

void LibraryRequestService::post(const QString& path, Fields* headers, Fields* param,
                                 BusinessResultListener* listener) {
    auto* body = new JsonSections();
    body->insert(QStringLiteral("commonData"), makeCommonParam());
    if (param != nullptr) body->insert(QStringLiteral("param"), param);
    start(baseUrl + path, body, headers, listener);
}
