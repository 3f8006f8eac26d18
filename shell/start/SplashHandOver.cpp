#include "shell/start/SplashHandOver.h"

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
    if (splash) {
        splash->close();
        splash->deleteLater();
    }
}
