#include "shell/start/SplashHandOver.h"

#include "app/foundation/window/ServerCaughtUp.h"

#include <QEvent>
#include <QSplashScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

constexpr int GiveUpMs = 1000;

}  // namespace

SplashHandOver::SplashHandOver(QSplashScreen* splash) : QObject(splash), splash(splash) {}

void SplashHandOver::closeWhenShown(QSplashScreen* splash, QWidget* window)
{
    QWindow* native = window->windowHandle();
    auto* handOver = new SplashHandOver(splash);
    if (!native || native->isExposed()) {
        handOver->close();
        return;
    }
    native->installEventFilter(handOver);
    QTimer::singleShot(GiveUpMs, handOver, &SplashHandOver::close);
}

bool SplashHandOver::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
        watched->removeEventFilter(this);
        // After the window has painted what the expose shows.
        QMetaObject::invokeMethod(this, &SplashHandOver::close, Qt::QueuedConnection);
    }
    return false;
}

void SplashHandOver::close()
{
    // Closed, a splash would still hold its picture and its window's drawing
    // memory until the application quits.
    if (!splash) return;
    splash->close();
    // Destroying its window's drawing memory waits for the X server's answer,
    // which comes only once the server has copied the window's first frame:
    // the splash goes once the server has caught up.
    QSplashScreen* closed = splash.data();
    if (QWindow* native = closed->windowHandle()) {
        // At once: a deletion posted now would come after the paints of the
        // events read with the server's notice, and wait for their frames.
        ServerCaughtUp::call(native, [closed] { delete closed; });
    } else {
        closed->deleteLater();
    }
}
