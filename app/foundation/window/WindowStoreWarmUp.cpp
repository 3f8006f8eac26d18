#include "app/foundation/window/WindowStoreWarmUp.h"

#include <QBackingStore>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

void WindowStoreWarmUp::run(QSize size, bool wait)
{
    run(size, wait, QGuiApplication::platformName() == QLatin1String("xcb"));
}

void WindowStoreWarmUp::run(QSize size, bool wait, bool onX)
{
    if (!onX || size.isEmpty()) return;
    for (int round = 0; round < 2; ++round) {
        QWindow window;
        window.setSurfaceType(QSurface::RasterSurface);
        window.resize(size);
        window.create();
        // The store's picture is made at its first size.
        QBackingStore store(&window);
        store.resize(size);
    }
    // The pointer's place is asked of the server, which answers once it has
    // carried out every request before.
    if (wait) QCursor::pos();
}

QSize WindowStoreWarmUp::screenSize()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().size() : QSize();
}
