#include "app/foundation/http/CloudSettings.h"

#include "app/foundation/config/AppConfigService.h"
#include "app/foundation/config/ConfigBaseService.h"
#include "app/foundation/http/AppSettingsSnapshot.h"
#include "app/foundation/http/SecretRoute.h"

#include <QFile>
#include <QMap>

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

bool CloudSettings::isSecureAddress(const QString& url) { return SecretRoute::isSecure(QUrl(url)); }

bool CloudSettings::adoptKeyFile(const QString& path) {
    QFile file(path);
    // A key file is a few short lines; anything larger is not one.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 4096) return false;
    QMap<QString, QString> found;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const int equals = line.indexOf('=');
        if (equals <= 0) continue;
        const QString name = QString::fromUtf8(line.left(equals)).trimmed();
        if (name == AccessKeyKey || name == SecretKeyKey || name == BucketKey)
            found.insert(name, QString::fromUtf8(line.mid(equals + 1)).trimmed());
    }
    for (const QString& name : {AccessKeyKey, SecretKeyKey, BucketKey})
        if (found.value(name).isEmpty()) return false;

    // Makes the user-only configuration folder and names its database.
    AppConfigService folders;
    ConfigBaseService settings(AppConfigService::getDatabasePath());
    settings.init();
    settings.reset(QStringLiteral("app"), QStringLiteral("appConfig"));
    for (auto it = found.cbegin(); it != found.cend(); ++it) settings.setStringValueByName(it.key(), it.value());
    reload();
    return true;
}

void CloudSettings::reload() { snapshot.reload(); }
