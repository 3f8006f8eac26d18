/*
 * Reads one application text by its key, opening the settings over the configuration database
 * again on each call.
 */
#include "shell/settings/AppSetting.h"

#include "app/foundation/config/AppConfigService.h"
#include "app/foundation/config/ConfigBaseService.h"

QString AppSetting::text(const QString& key) {
    ConfigBaseService settings(AppConfigService::getDatabasePath());
    settings.reset(QStringLiteral("app"), QStringLiteral("appConfig"));
    return settings.getStringValueByName(key);
}
