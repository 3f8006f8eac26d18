/*
 * Creates and drops hidden windows with backing stores so that the X server has handled memory of
 * that size before a real window asks for it. run() makes them in a row on the spot; runBehind()
 * chains them through ServerCaughtUp, each scheduling the next.
 */
#include "app/foundation/window/WindowStoreWarmUp.h"

#include "app/foundation/window/ServerCaughtUp.h"

#include <QBackingStore>
#include <QCursor>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWindow>

namespace {

bool onX() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

}  // namespace

void WindowStoreWarmUp::run(QSize size, bool wait) { run(size, wait, onX()); }

void WindowStoreWarmUp::run(QSize size, bool wait, bool onX)
{
    // The size is also empty when screenSize() found no screen.
    if (!onX || size.isEmpty()) return;
    for (int store = 0; store < Stores; ++store) makeOne(size);
    // The pointer's place is asked of the server, which answers once it has
    // carried out every request before.
    if (wait) QCursor::pos();
}

void WindowStoreWarmUp::runBehind(QWindow* window, QSize size, QObject* until)
{
    runBehind(window, size, until, onX());
}

void WindowStoreWarmUp::runBehind(QWindow* window, QSize size, QObject* until, bool onX)
{
    if (!onX || size.isEmpty() || !window || !until) return;
    makeBehind(window, size, until, Stores, onX);
}

// Starting with left at 2, the first callback makes a store and queues a call with left at 1; that
// one makes the last and stops.
void WindowStoreWarmUp::makeBehind(QWindow* window, QSize size, QObject* until, int left, bool onX)
{
    ServerCaughtUp::call(
        window,
        [window, size, until = QPointer<QObject>(until), left, onX] {
            // Checked at each callback, as until may have been deleted while the server was
            // catching up.
            if (!until) return;
            makeOne(size);
            if (left > 1) makeBehind(window, size, until, left - 1, onX);
        },
        onX);
}

void WindowStoreWarmUp::makeOne(QSize size)
{
    QWindow window;
    window.setSurfaceType(QSurface::RasterSurface);
    window.resize(size);
    window.create();
    // The store's picture is made at its first size.
    QBackingStore store(&window);
    // Declared after the window, the store is destroyed before the window it points to.
    store.resize(size);
}

QSize WindowStoreWarmUp::screenSize()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().size() : QSize();
}
