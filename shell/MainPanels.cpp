/*
 * Supplies the factories for the application's title, left and shelf panels. Nothing is built
 * until a factory is called; each call makes a new panel and hands its ownership to the caller
 * through the panel's interface.
 */
#include "shell/MainPanels.h"

#include "shell/FileShelfUIService.h"
#include "shell/LeftUIService.h"
#include "shell/TitleUIService.h"

MainPanels MainPanels::real() {
    MainPanels panels;
    panels.title = [](int titleHeight, AppService* app, MainWindowHandler* hub) -> std::unique_ptr<TitlePanel> {
        return std::make_unique<TitleUIService>(titleHeight, app, hub);
    };
    panels.left = [](AppService* app, MainWindowHandler* hub) -> std::unique_ptr<LeftPanel> {
        return std::make_unique<LeftUIService>(app, hub);
    };
    panels.shelf = [](AppService* app, MainWindowHandler* hub) -> std::unique_ptr<ShelfPanel> {
        return std::make_unique<FileShelfUIService>(app, hub);
    };
    return panels;
}
