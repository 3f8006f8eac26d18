/*
 * Keeps a copy of the given parts and answers from it; a pointer left unset comes back as null.
 */
#include "hub/AppService.h"

#include "app/foundation/config/AppConfigService.h"

AppService::AppService(const Parts& parts) : parts(parts) {}

QThreadPool* AppService::getQThreadPool() const { return parts.pool; }

QString AppService::getFontName() const { return parts.fontName; }

AppConfigService* AppService::getAppConfigService() const { return parts.appConfig; }

UserConfigService* AppService::getUserConfigService() const { return parts.userConfig; }

ResourceService* AppService::getResourceService() const { return parts.resources; }

PixmapService* AppService::getPixmapService() const { return parts.pixmaps; }

// Asked anew on each call through a static method, so it works without parts.appConfig.
QString AppService::getDataPath() const { return AppConfigService::getBookCachePath(); }
