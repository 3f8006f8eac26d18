/*
 * Shared base for note requests: it gathers the form fields common to them and sends a form to the
 * server. start() wraps the caller's listener, checks the base address and then either hands the
 * request to send() or reports a failure from the pool. In both cases start() itself delivers no
 * result to the listener.
 */
#include "reader/window/marks/AbstractReaderService.h"

#include "reader/window/marks/StressJsonResultListener.h"

#include "app/foundation/http/AbstractBusinessResultListener.h"
#include "app/foundation/http/CloudSettings.h"
#include "app/foundation/http/ReaderNetworkSettings.h"
#include "app/foundation/system/SystemService.h"
#include "reader/engine/api/SDKParaInfo.h"

#include <QDebug>
#include <QSysInfo>
#include <QThreadPool>

// The settings are read at construction, and start() checks this copy of the address.
AbstractReaderService::AbstractReaderService() : AbstractReaderService(ReaderNetworkSettings::noteBaseUrl()) {}

AbstractReaderService::AbstractReaderService(QString baseUrl) : baseUrl(std::move(baseUrl)) {}

QString AbstractReaderService::notSentMessage()
{
    return QStringLiteral("笔记服务器地址未设置或不安全, 笔记未同步 !!");
}

QMap<QString, QString> AbstractReaderService::makeCommonParam(const SDKParaInfo& parameters)
{
    // Five fields below get this same fixed text instead of a value read from the machine.
    const QString unknown = QStringLiteral("123");
    QMap<QString, QString> fields{
        {QStringLiteral("osName"), SystemService::getOSName()},
        {QStringLiteral("sdkVersion"), QStringLiteral("1.0.0")},
        {QStringLiteral("osVersion"), QSysInfo::productVersion()},
        {QStringLiteral("appID"), parameters.getAppID()},
        {QStringLiteral("appKey"), parameters.getAppKey()},
        {QStringLiteral("userId"), parameters.getUserId()},
        {QStringLiteral("platform"), QStringLiteral("5")},
        {QStringLiteral("uniqueID"), unknown},
        {QStringLiteral("deviceID"), unknown},
        {QStringLiteral("deviceBrand"), unknown},
        {QStringLiteral("systemModel"), unknown},
        {QStringLiteral("systemLanguage"), unknown},
    };
    // Beyond what the note protocol reads: the server may answer for this user only.
    if (!parameters.getUserToken().isEmpty()) fields.insert(QStringLiteral("token"), parameters.getUserToken());
    return fields;
}

void AbstractReaderService::start(const QString& url, const QMap<QString, QString>& parameters,
                                  AbstractBusinessResultListener* listener)
{
    // Owned here until one of the two paths takes it: the pool task or send().
    auto wrapper = std::make_unique<StressJsonResultListener>(listener);
    if (!CloudSettings::isSecureAddress(baseUrl)) {
        qWarning() << "note request not sent: the note server's address is unset, or neither https nor this machine";
        // Reported on a request thread, as a transfer failure would be.
        startOnPool([wrapper = wrapper.release()] {
            wrapper->report(-1, notSentMessage());
            delete wrapper;
        });
        return;
    }
    HttpRequest request;
    request.url = url;
    request.type = Parameter::Form;
    request.body = Parameter::formText(parameters);
    // The fields from makeCommonParam() include the app key and, for a user who has one, the
    // token.
    request.carriesSecret = true;
    send(std::move(request), std::move(wrapper));
}
