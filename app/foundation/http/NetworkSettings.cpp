#include "app/foundation/http/NetworkSettings.h"

#include "app/foundation/config/AppConfigService.h"
#include "app/foundation/config/ConfigBaseService.h"

#include <QDebug>
#include <QHostAddress>
#include <QMutex>
#include <QUrl>

namespace {

struct Values {
    bool loaded = false;
    QString apiBaseUrl;
    QString signingString;
    int timeoutSeconds = NetworkSettings::DefaultTimeoutSeconds;
};

QMutex mutex;
Values values;

// Application settings (owner "app", group "appConfig"). Unset, there is no
// address (nothing leaves the machine), no signing string and the default
// time-out.
void load(Values* v) {
    v->apiBaseUrl.clear();
    v->signingString.clear();
    v->timeoutSeconds = NetworkSettings::DefaultTimeoutSeconds;
    v->loaded = true;
    const QString database = AppConfigService::getDatabasePath();
    if (database.isEmpty()) return;

    ConfigBaseService settings(database);
    settings.reset(QStringLiteral("app"), QStringLiteral("appConfig"));
    v->apiBaseUrl = settings.getStringValueByName(NetworkSettings::ApiBaseUrlKey);
    v->signingString = settings.getStringValueByName(NetworkSettings::SigningStringKey);
    const int seconds = settings.getIntegerValueByName(NetworkSettings::TimeoutSecondsKey);
    if (seconds > 0) v->timeoutSeconds = seconds;

    const QUrl url(v->apiBaseUrl);
    if (url.scheme() == QLatin1String("http") && !QHostAddress(url.host()).isLoopback()
        && url.host() != QLatin1String("localhost"))
        qWarning() << "API base address is plain http: requests and their tokens travel unencrypted";
}

Values current() {
    QMutexLocker lock(&mutex);
    if (!values.loaded) load(&values);
    return values;
}

}  // namespace

const QString NetworkSettings::ApiBaseUrlKey = QStringLiteral("ApiBaseUrl");
const QString NetworkSettings::SigningStringKey = QStringLiteral("ApiSigningString");
const QString NetworkSettings::TimeoutSecondsKey = QStringLiteral("TransferTimeoutSeconds");

QString NetworkSettings::apiBaseUrl() { return current().apiBaseUrl; }
QString NetworkSettings::signingString() { return current().signingString; }

int NetworkSettings::transferTimeoutMs() {
    return current().timeoutSeconds * 1000;
}

void NetworkSettings::reload() {
    QMutexLocker lock(&mutex);
    load(&values);
}
