/*
 * Builds a page's address from the site base in the settings, read afresh at each call. Slashes
 * ending the base are cut because the path brings its own; an unusable result gives an empty QUrl.
 */
#include "shell/SiteAddress.h"

#include "app/foundation/config/AppConfigService.h"
#include "app/foundation/config/ConfigBaseService.h"

const QString SiteAddress::SiteBaseUrlKey = QStringLiteral("siteBaseUrl");

QUrl SiteAddress::page(const QString& path) {
    ConfigBaseService settings(AppConfigService::getDatabasePath());
    settings.reset(QStringLiteral("app"), QStringLiteral("appConfig"));
    QString base = settings.getStringValueByName(SiteBaseUrlKey);
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    const QUrl url(base + path, QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return QUrl();
    return url;
}
