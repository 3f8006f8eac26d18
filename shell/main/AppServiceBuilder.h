#pragma once

#include <memory>

class AppConfigService;
class AppService;
class BookDatabase;
class PixmapService;
class QThreadPool;
class ResourceService;
class UserConfigService;

// Builds the parts of the application's service container and keeps them for
// the whole run, in this order: the pool of at most five data-job threads, the
// application settings (handed the book table, so that stored paths are
// relocated through it), the per-user settings, the resource service, the
// picture service and the application font's family. Nothing here touches the
// settings table or the folders: the start-up job does that.
class AppServiceBuilder {
public:
    static constexpr int MaxPoolThreads = 5;
    static const char* const FontResource;
    // The family of that font.
    static const char* const FontFamily;

    AppServiceBuilder();
    ~AppServiceBuilder();
    AppServiceBuilder(const AppServiceBuilder&) = delete;
    AppServiceBuilder& operator=(const AppServiceBuilder&) = delete;

    // The container, filled; valid as long as the builder.
    AppService* appService() const { return service.get(); }

private:
    std::unique_ptr<QThreadPool> pool;
    std::unique_ptr<BookDatabase> books;
    std::unique_ptr<AppConfigService> appConfig;
    std::unique_ptr<UserConfigService> userConfig;
    std::unique_ptr<ResourceService> resources;
    std::unique_ptr<PixmapService> pixmaps;
    std::unique_ptr<AppService> service;
};
