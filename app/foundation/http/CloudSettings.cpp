#include "app/foundation/http/CloudSettings.h"

#include "app/foundation/config/AppConfigService.h"
#include "app/foundation/config/ConfigBaseService.h"

#include <QHostAddress>
#include <QMutex>
#include <QUrl>

namespace {

struct Values {
    bool loaded = false;
    QString accessKey;
    QString secretKey;
    QString bucket;
    QString uploadHost;
    QString resourceBaseUrl;
};

QMutex mutex;
Values values;

void load(Values* v) {
    *v = Values();
    v->loaded = true;
    const QString database = AppConfigService::getDatabasePath();
    if (database.isEmpty()) return;
    ConfigBaseService settings(database);
    settings.reset(QStringLiteral("app"), QStringLiteral("appConfig"));
    v->accessKey = settings.getStringValueByName(CloudSettings::AccessKeyKey);
    v->secretKey = settings.getStringValueByName(CloudSettings::SecretKeyKey);
    v->bucket = settings.getStringValueByName(CloudSettings::BucketKey);
    v->uploadHost = settings.getStringValueByName(CloudSettings::UploadHostKey);
    v->resourceBaseUrl = settings.getStringValueByName(CloudSettings::ResourceBaseUrlKey);
    if (!v->resourceBaseUrl.isEmpty() && !v->resourceBaseUrl.endsWith(QLatin1Char('/')))
        v->resourceBaseUrl += QLatin1Char('/');
}

Values current() {
    QMutexLocker lock(&mutex);
    if (!values.loaded) load(&values);
    return values;
}

}  // namespace

const QString CloudSettings::AccessKeyKey = QStringLiteral("CloudAccessKey");
const QString CloudSettings::SecretKeyKey = QStringLiteral("CloudSecretKey");
const QString CloudSettings::BucketKey = QStringLiteral("CloudBucket");
const QString CloudSettings::UploadHostKey = QStringLiteral("CloudUploadHost");
const QString CloudSettings::ResourceBaseUrlKey = QStringLiteral("ResourceBaseUrl");

QString CloudSettings::accessKey() { return current().accessKey; }
QString CloudSettings::secretKey() { return current().secretKey; }
QString CloudSettings::bucket() { return current().bucket; }
QString CloudSettings::uploadHost() { return current().uploadHost; }
QString CloudSettings::resourceBaseUrl() { return current().resourceBaseUrl; }

bool CloudSettings::isSecureAddress(const QString& url) {
    const QUrl address(url);
    if (!address.isValid() || address.host().isEmpty()) return false;
    if (address.scheme() == QLatin1String("https")) return true;
    return address.scheme() == QLatin1String("http")
           && (QHostAddress(address.host()).isLoopback() || address.host() == QLatin1String("localhost"));
}

void CloudSettings::reload() {
    QMutexLocker lock(&mutex);
    load(&values);
}
