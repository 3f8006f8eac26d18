#include "shell/start/ServerAddresses.h"

#include "app/foundation/config/AppConfigService.h"
#include "app/foundation/config/ConfigBaseService.h"
#include "app/foundation/http/CloudSettings.h"
#include "app/foundation/http/NetworkSettings.h"
#include "app/foundation/http/ReaderNetworkSettings.h"
#include "shell/settings/SiteAddress.h"

#include <QUrl>

bool ServerAddresses::pointAllAt(const QString& root) {
    const QUrl url(root, QUrl::StrictMode);
    const bool web = url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
    if (!url.isValid() || !web || url.host().isEmpty() || url.hasQuery() || url.hasFragment()) return false;
    QString base = url.toString();
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);

    // Makes the user-only configuration folder and names its database.
    AppConfigService folders;
    ConfigBaseService settings(AppConfigService::getDatabasePath());
    settings.init();
    settings.reset(QStringLiteral("app"), QStringLiteral("appConfig"));
    // One transaction, and none when a start before wrote the same root.
    settings.setStringValues({{NetworkSettings::ApiBaseUrlKey, base + QStringLiteral("/app")},
                              {CloudSettings::UploadHostKey, base + QStringLiteral("/upload")},
                              {CloudSettings::ResourceBaseUrlKey, base + QStringLiteral("/resource/")},
                              {SiteAddress::SiteBaseUrlKey, base + QStringLiteral("/site")},
                              {ReaderNetworkSettings::NoteBaseUrlKey, base + QStringLiteral("/note")},
                              {ReaderNetworkSettings::TranslationBaseUrlKey, base + QStringLiteral("/translate")}});
    // Read at their first use: written before the start-up job, which reads
    // the request settings off the UI thread, and before any reading window.
    NetworkSettings::forget();
    CloudSettings::forget();
    ReaderNetworkSettings::forget();
    return true;
}
