#pragma once

#include <functional>
#include <memory>

class AppService;
class LeftPanel;
class MainWindowHandler;
class ShelfPanel;
class TitlePanel;

// How the hub makes its three panels; real() makes the application's, tests
// make recording ones. Each maker gets the service container and the hub.
struct MainPanels {
    std::function<std::unique_ptr<TitlePanel>(int titleHeight, AppService*, MainWindowHandler*)> title;
    std::function<std::unique_ptr<LeftPanel>(AppService*, MainWindowHandler*)> left;
    std::function<std::unique_ptr<ShelfPanel>(AppService*, MainWindowHandler*)> shelf;

    static MainPanels real();
};
