#pragma once

#include <QObject>
#include <QPointer>

class QSplashScreen;
class QWidget;

// Closes and deletes the splash once the shown main window is on the screen, as
// QSplashScreen::finish does, but told by the window's expose event: finish
// waits in 10 ms sleeps on the UI thread, which the window's first paint, the
// start-up job's news and the first click wait behind. Like finish, gives up
// waiting after a second. The closed splash is deleted once the window system
// has caught up with the window's frame (ServerCaughtUp). Owned by the splash,
// which it takes over.
class SplashHandOver : public QObject {
public:
    static void closeWhenShown(QSplashScreen* splash, QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit SplashHandOver(QSplashScreen* splash);
    void close();

    QPointer<QSplashScreen> splash;
};
