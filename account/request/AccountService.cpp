#include "account/request/AccountService.h"

#include "app/foundation/http/AbstractBusinessResultListener.h"
#include "app/foundation/http/ListenerOwner.h"
#include "app/foundation/http/SecretRoute.h"

#include <QDebug>
#include <QThreadPool>
#include <QUrl>

BusinessService::Fields* AccountService::fields(std::initializer_list<std::pair<const char*, QString>> entries) {
    auto* map = new Fields();
    for (const auto& entry : entries) map->insert(QString::fromLatin1(entry.first), entry.second);
    return map;
}

void AccountService::post(const QString& path, Fields* param, AbstractBusinessResultListener* listener) {
    send(path, new Fields(), param, listener);
}

void AccountService::postWithToken(const QString& path, const QString& token, Fields* param,
                                   AbstractBusinessResultListener* listener) {
    auto* headers = new Fields();
    headers->insert(QStringLiteral("token"), token);
    send(path, headers, param, listener);
}

void AccountService::send(const QString& path, Fields* headers, Fields* param,
                          AbstractBusinessResultListener* listener) {
    // The request layer refuses a token header by itself but cannot see a
    // password in the body: both are refused here, alike.
    const bool carriesSecret = SecretRoute::hasToken(*headers) || (param && param->contains(QStringLiteral("pwd")));
    if (carriesSecret && !SecretRoute::isSecure(QUrl(baseUrl))) {
        qWarning().noquote() << "account request " + path
                + " not sent: the API address is neither https nor this machine";
        delete headers;
        delete param;
        // Reported on a request thread, as a transfer failure would be, and
        // freed as the request layer frees a listener: a job that is a QObject
        // goes on its own thread, where its signals' receivers are.
        BusinessService::startOnPool([listener] {
            if (!listener) return;
            listener->onFail(SecretRoute::refusedCode(), SecretRoute::refusedText());
            ListenerDeleter()(listener);
        });
        return;
    }
    auto* body = new JsonSections();
    body->insert(QStringLiteral("commonData"), makeCommonParam());
    if (param) body->insert(QStringLiteral("param"), param);
    start(baseUrl + path, body, headers, listener);
}
