/*
 * Waits for a window's first expose in up to two stages, then runs a callback once. An exposed
 * window goes straight to a queued finish, one with a native window is watched for its expose, and
 * one without is watched for its show first. The waiting object is the event filter for both
 * stages and deletes itself in finish.
 */
#include "app/foundation/window/AfterFirstFrame.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

#include <utility>

AfterFirstFrame::AfterFirstFrame(QWidget* window, std::function<void()> then)
    : QObject(window), window(window), then(std::move(then))
{
}

void AfterFirstFrame::call(QWidget* window, std::function<void()> then)
{
    auto* wait = new AfterFirstFrame(window, std::move(then));
    const QWindow* native = window->windowHandle();
    if (native && native->isExposed()) {
        QMetaObject::invokeMethod(wait, &AfterFirstFrame::finish, Qt::QueuedConnection);
    } else if (native) {
        wait->watchNativeWindow();
    } else {
        // The native window comes with the first show.
        window->installEventFilter(wait);
    }
}

void AfterFirstFrame::watchNativeWindow() { window->windowHandle()->installEventFilter(this); }

bool AfterFirstFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window && event->type() == QEvent::Show && window->windowHandle()) {
        // Each stage takes its filter off, so a later show or expose cannot start it again.
        window->removeEventFilter(this);
        watchNativeWindow();
    } else if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
        watched->removeEventFilter(this);
        // Queued behind the expose's paint, which hands its frame over before
        // the event loop takes the next event.
        QMetaObject::invokeMethod(this, &AfterFirstFrame::finish, Qt::QueuedConnection);
    }
    return false;
}

void AfterFirstFrame::finish()
{
    // Held in a local, the callback outlives this object should it delete the window.
    const std::function<void()> call = std::move(then);
    deleteLater();
    if (call) call();
}
