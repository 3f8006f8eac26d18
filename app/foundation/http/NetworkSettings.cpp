#include "app/foundation/http/NetworkSettings.h"

#include <QDebug>
#include <QHostAddress>
#include <QMutex>
#include <QSysInfo>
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

void load(Values* v) {
    // Until the settings store holds them: no address (nothing leaves the
    // machine), no signing string, the default time-out.
    v->apiBaseUrl.clear();
    v->signingString.clear();
    v->timeoutSeconds = NetworkSettings::DefaultTimeoutSeconds;
    v->loaded = true;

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

QString NetworkSettings::apiBaseUrl() { return current().apiBaseUrl; }
QString NetworkSettings::signingString() { return current().signingString; }

int NetworkSettings::transferTimeoutMs() {
    const int seconds = current().timeoutSeconds;
    return (seconds > 0 ? seconds : DefaultTimeoutSeconds) * 1000;
}

QString NetworkSettings::terminalName() {
    const QString type = QSysInfo::productType();
    if (type == QLatin1String("windows")) return QStringLiteral("WINDOWS");
    if (type == QLatin1String("osx") || type == QLatin1String("macos")) return QStringLiteral("MAC");
    return QStringLiteral("UnKnow");
}

void NetworkSettings::reload() {
    QMutexLocker lock(&mutex);
    load(&values);
}
