#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class MainWindowHandler;

// Shows the main window once its hub has set the current user's panels and
// shelf, so that its first paint is the user's own window. Shown before, the
// window painted an empty shelf and then, on the screen already, showed the
// guest's introduction panel and tiles: each widget shown under the pointer
// asks the X server where the pointer is, a round trip that waits until the
// server has copied the window's first paint (its first read of the window's
// new drawing memory, 20-100 ms), and the window painted a second time.
// Shows it anyway after giveUpMs, for a start-up job that takes long. Then
// calls shown. Owned by the window.
class FirstShow : public QObject {
public:
    static constexpr int GiveUpMs = 1000;

    static void showWhenUserShown(QWidget* window, MainWindowHandler* hub, std::function<void()> shown,
                                  int giveUpMs = GiveUpMs);

private:
    FirstShow(QWidget* window, std::function<void()> shown);
    void show();

    QPointer<QWidget> window;
    std::function<void()> shown;
    bool done = false;
};
