#pragma once

#include <QString>

class AppConfigService;
class PixmapService;
class QThreadPool;
class ResourceService;
class UserConfigService;

// The application's service container, handed to every part of the main
// window, the account dialogs, the start-up job and the upgrade check. It
// holds what it is given and owns none of it: the shell builds the parts, in
// this order (the pool of at most five threads, AppConfigService,
// UserConfigService, ResourceService, PixmapService, then the font family of
// the application font), keeps them for the whole run, and does the start-up
// step that needs the resource service (the template folder and its copy);
// the template's path is getResourceService()->getXhtmlTemplete().
// The parts are never replaced, so the getters need no lock.
class AppService {
public:
    struct Parts {
        QThreadPool* pool = nullptr;
        AppConfigService* appConfig = nullptr;
        UserConfigService* userConfig = nullptr;
        ResourceService* resources = nullptr;
        PixmapService* pixmaps = nullptr;
        // Empty when the application font could not be loaded.
        QString fontName;
    };

    explicit AppService(const Parts& parts);

    // The pool of the data jobs (the requests run on the request pool).
    QThreadPool* getQThreadPool() const;
    QString getFontName() const;
    AppConfigService* getAppConfigService() const;
    UserConfigService* getUserConfigService() const;
    ResourceService* getResourceService() const;
    PixmapService* getPixmapService() const;
    // The parse-cache folder as the settings give it.
    QString getDataPath() const;

private:
    const Parts parts;
};
