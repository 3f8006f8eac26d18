#include "shell/main/AppServiceBuilder.h"

#include "account/config/UserConfigService.h"
#include "app/foundation/config/AppConfigService.h"
#include "app/foundation/pixmap/PixmapService.h"
#include "app/foundation/system/FontService.h"
#include "hub/AppService.h"
#include "library/db/BookDatabase.h"
#include "shell/main/ResourceService.h"

#include <QFontDatabase>
#include <QThreadPool>

const char* const AppServiceBuilder::FontResource = ":/font/font/yahei.ttf";
const char* const AppServiceBuilder::FontFamily = "WenQuanYi Micro Hei";

AppServiceBuilder::AppServiceBuilder()
    : pool(std::make_unique<QThreadPool>()), books(std::make_unique<BookDatabase>()) {
    // The pool waits for its jobs when it is destroyed; the builder goes last.
    pool->setMaxThreadCount(MaxPoolThreads);
    appConfig = std::make_unique<AppConfigService>(books.get());
    userConfig = std::make_unique<UserConfigService>();
    resources = std::make_unique<ResourceService>();
    pixmaps = std::make_unique<PixmapService>(nullptr);

    AppService::Parts parts;
    parts.pool = pool.get();
    parts.appConfig = appConfig.get();
    parts.userConfig = userConfig.get();
    parts.resources = resources.get();
    parts.pixmaps = pixmaps.get();
    // Where the system has the font installed, fontconfig knows it from its
    // cache; registering the program's copy would read the whole font again
    // (some 50 million instructions, before the window shows). The start
    // shares the installed family's face before the window is built; asking
    // fontconfig again would cost the UI thread about a million instructions.
    const QString family = QString::fromLatin1(FontFamily);
    parts.fontName = FontService::sharesFamily(family) || QFontDatabase().hasFamily(family)
                         ? family
                         : FontService().loadFontFamilyFromFiles(QString::fromLatin1(FontResource));
    service = std::make_unique<AppService>(parts);
}

AppServiceBuilder::~AppServiceBuilder() {
    // Jobs on the pool use the other parts: let them end first.
    pool->waitForDone();
}
