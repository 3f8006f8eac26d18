/*
 * Serves the upload host and the resource address from a cached snapshot of the settings. The
 * getters copy both values out under the snapshot's lock, so two calls around a reload may answer
 * from different reads.
 */
#include "app/foundation/http/CloudSettings.h"

#include "app/foundation/config/AppConfigService.h"
#include "app/foundation/config/ConfigBaseService.h"
#include "app/foundation/http/AppSettingsSnapshot.h"
#include "app/foundation/http/SecretRoute.h"

#include <QUrl>

namespace {

struct Values {
    QString uploadHost;
    QString resourceBaseUrl;
};

void read(ConfigBaseService& settings, Values* v) {
    v->uploadHost = settings.getStringValueByName(CloudSettings::UploadHostKey);
    v->resourceBaseUrl = settings.getStringValueByName(CloudSettings::ResourceBaseUrlKey);
    // A value of files becomes files/, while an unset one stays empty so that callers can still
    // tell it is missing.
    if (!v->resourceBaseUrl.isEmpty() && !v->resourceBaseUrl.endsWith(QLatin1Char('/')))
        v->resourceBaseUrl += QLatin1Char('/');
}

// Only stores the reader here; the keys defined below are first used when a value is asked for.
AppSettingsSnapshot<Values> snapshot(read);

Values current() { return snapshot.current(); }

}  // namespace

const QString CloudSettings::UploadHostKey = QStringLiteral("CloudUploadHost");
const QString CloudSettings::ResourceBaseUrlKey = QStringLiteral("ResourceBaseUrl");

QString CloudSettings::uploadHost() { return current().uploadHost; }
QString CloudSettings::resourceBaseUrl() { return current().resourceBaseUrl; }

bool CloudSettings::isSecureAddress(const QString& url) { return SecretRoute::isSecure(QUrl(url)); }

void CloudSettings::forgetKeyPair() {
    // The snapshot holds none of the names deleted here, so it needs no reload afterwards.
    ConfigBaseService settings(AppConfigService::getDatabasePath());
    settings.init();
    settings.reset(QStringLiteral("app"), QStringLiteral("appConfig"));
    for (const char* name : {"CloudAccessKey", "CloudSecretKey", "CloudBucket"})
        settings.deleteValueByName(QLatin1String(name));
}

void CloudSettings::reload() { snapshot.reload(); }

void CloudSettings::forget() { snapshot.forget(); }
