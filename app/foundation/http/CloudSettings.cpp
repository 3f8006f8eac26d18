#include "app/foundation/http/CloudSettings.h"

#include "app/foundation/http/AppSettingsSnapshot.h"

#include <QHostAddress>
#include <QUrl>

namespace {

struct Values {
    QString accessKey;
    QString secretKey;
    QString bucket;
    QString uploadHost;
    QString resourceBaseUrl;
};

void read(ConfigBaseService& settings, Values* v) {
    v->accessKey = settings.getStringValueByName(CloudSettings::AccessKeyKey);
    v->secretKey = settings.getStringValueByName(CloudSettings::SecretKeyKey);
    v->bucket = settings.getStringValueByName(CloudSettings::BucketKey);
    v->uploadHost = settings.getStringValueByName(CloudSettings::UploadHostKey);
    v->resourceBaseUrl = settings.getStringValueByName(CloudSettings::ResourceBaseUrlKey);
    if (!v->resourceBaseUrl.isEmpty() && !v->resourceBaseUrl.endsWith(QLatin1Char('/')))
        v->resourceBaseUrl += QLatin1Char('/');
}

AppSettingsSnapshot<Values> snapshot(read);

Values current() { return snapshot.current(); }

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

void CloudSettings::reload() { snapshot.reload(); }
