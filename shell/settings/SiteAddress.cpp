/*
 * Builds page addresses under the stored site base and tells whether an address belongs to that
 * site.
 */
#include "shell/settings/SiteAddress.h"

#include "shell/settings/AppSetting.h"

const QString SiteAddress::SiteBaseUrlKey = QStringLiteral("siteBaseUrl");

QUrl SiteAddress::page(const QString& path) {
    // Trailing slashes are cut below, so a base ending in two slashes and the path /help join with
    // a single one.
    QString base = AppSetting::text(SiteBaseUrlKey);
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    const QUrl url(base + path, QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return QUrl();
    return url;
}

bool SiteAddress::isOnSite(const QUrl& url) {
    const QUrl site = page(QString());
    const QString scheme = url.scheme();
    return !site.isEmpty() && url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           url.host().compare(site.host(), Qt::CaseInsensitive) == 0;
}
