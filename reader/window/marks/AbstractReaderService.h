#pragma once

#include "app/foundation/http/BusinessService.h"

#include <QMap>
#include <QString>

class AbstractBusinessResultListener;
class SDKParaInfo;

// The base of the note-server clients: the server's base address and the
// form POST every request is. The application key travels as a form field,
// so a request goes only to an https address or to this machine; to any
// other, or without an address, nothing is sent and the listener fails.
class AbstractReaderService : public BusinessService {
    Q_OBJECT
public:
    // The address of the settings (ReaderNetworkSettings::noteBaseUrl).
    AbstractReaderService();
    explicit AbstractReaderService(QString baseUrl);

    // The twelve parameters every request carries, and the user's token when
    // there is one.
    static QMap<QString, QString> makeCommonParam(const SDKParaInfo& parameters);
    // Queues the form POST of url; the listener is wrapped in a
    // StressJsonResultListener, reports once on the request thread and is
    // deleted after it. Returns at once.
    void start(const QString& url, const QMap<QString, QString>& parameters, AbstractBusinessResultListener* listener);

    const QString& getBaseUrl() const { return baseUrl; }

    // Told to the reader when a request could not go.
    static QString notSentMessage();

private:
    QString baseUrl;
};
