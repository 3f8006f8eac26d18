/*
 * Checks a root address, derives four server addresses from it and stores them in the application
 * settings. The two reload calls must follow the writes, so that the network and cloud settings
 * pick up the new values.
 */
#include "shell/ServerAddresses.h"

#include "app/foundation/config/AppConfigService.h"
#include "app/foundation/config/ConfigBaseService.h"
#include "app/foundation/http/CloudSettings.h"
#include "app/foundation/http/NetworkSettings.h"
#include "shell/SiteAddress.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

bool ServerAddresses::pointAllAt(const QString& root) {
    const QUrl url(root, QUrl::StrictMode);
    const bool web = url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
    // Fixed paths are appended to the root, so a query or fragment at its end would swallow them.
    if (!url.isValid() || !web || url.host().isEmpty() || url.hasQuery() || url.hasFragment()) return false;
    QString base = url.toString();
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);

    const QString database = AppConfigService::getDatabasePath();
    // The database's folder may not exist yet on a first start, so it is made before the settings
    // are opened.
    QDir().mkpath(QFileInfo(database).absolutePath());
    ConfigBaseService settings(database);
    settings.init();
    settings.reset(QStringLiteral("app"), QStringLiteral("appConfig"));
    settings.setStringValueByName(NetworkSettings::ApiBaseUrlKey, base + QStringLiteral("/app"));
    settings.setStringValueByName(CloudSettings::UploadHostKey, base + QStringLiteral("/upload"));
    settings.setStringValueByName(CloudSettings::ResourceBaseUrlKey, base + QStringLiteral("/resource/"));
    settings.setStringValueByName(SiteAddress::SiteBaseUrlKey, base + QStringLiteral("/site"));
    NetworkSettings::reload();
    CloudSettings::reload();
    return true;
}
