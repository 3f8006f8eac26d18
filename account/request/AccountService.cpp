#include "account/request/AccountService.h"

#include "app/foundation/http/AbstractBusinessResultListener.h"
#include "app/foundation/http/ListenerOwner.h"

#include <QDebug>
#include <QHostAddress>
#include <QThreadPool>
#include <QUrl>

bool AccountService::isSecureAddress(const QString& baseUrl) {
    const QUrl url(baseUrl);
    if (!url.isValid()) return false;
    if (url.scheme() == QLatin1String("https")) return true;
    return url.scheme() == QLatin1String("http")
        && (url.host() == QLatin1String("localhost") || QHostAddress(url.host()).isLoopback());
}

QString AccountService::notSentMessage() {
    return QStringLiteral("服务器地址不安全, 请求未发送 !!");
}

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
    const bool carriesSecret = headers->contains(QStringLiteral("token"))
        || (param && param->contains(QStringLiteral("pwd")));
    if (carriesSecret && !isSecureAddress(baseUrl)) {
        qWarning().noquote() << "account request " + path
                + " not sent: the API address is neither https nor this machine";
        delete headers;
        delete param;
        // Reported on a request thread, as a transfer failure would be, and
        // freed as the request layer frees a listener: a job that is a QObject
        // goes on its own thread, where its signals' receivers are.
        BusinessService::POOL->start([listener] {
            if (!listener) return;
            listener->onFail(NotSentCode, notSentMessage());
            ListenerDeleter()(listener);
        });
        return;
    }
    auto* body = new JsonSections();
    body->insert(QStringLiteral("commonData"), makeCommonParam());
    if (param) body->insert(QStringLiteral("param"), param);
    start(baseUrl + path, body, headers, listener);
}
