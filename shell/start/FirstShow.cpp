/*
 * The hub's signal and a timer race to call show(); whichever comes first shows the window, runs
 * the callback and schedules this object's deletion.
 */
#include "shell/start/FirstShow.h"

#include "app/foundation/window/WindowService.h"
#include "hub/MainWindowHandler.h"

#include <QTimer>

FirstShow::FirstShow(QWidget* window, std::function<void()> shown)
    : QObject(window), window(window), shown(std::move(shown)) {}

void FirstShow::showWhenUserShown(QWidget* window, MainWindowHandler* hub, std::function<void()> shown,
                                  int giveUpMs)
{
    auto* first = new FirstShow(window, std::move(shown));
    connect(hub, &MainWindowHandler::userShown, first, &FirstShow::show);
    QTimer::singleShot(giveUpMs, first, &FirstShow::show);
}

void FirstShow::show()
{
    // The other trigger can still arrive before deleteLater() takes effect; done turns it away.
    if (done || !window) return;
    done = true;
    WindowService::showInOnePaint(window);
    if (shown) shown();
    deleteLater();
}
