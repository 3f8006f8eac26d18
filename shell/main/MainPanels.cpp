/*
 * Binds the hub's three panel makers to the application's concrete panels. The lambdas capture
 * nothing, so the returned struct can be copied and called later; each call makes a new panel,
 * which the caller owns.
 */
#include "shell/main/MainPanels.h"

#include "shell/left/LeftUIService.h"
#include "shell/shelf/FileShelfUIService.h"
#include "shell/title/TitleUIService.h"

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
