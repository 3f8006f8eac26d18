#include "app/foundation/window/IdleFrameSync.h"

#include <QBackingStore>
#include <QGuiApplication>
#include <QRegion>
#include <QWidget>
#include <QWindow>

IdleFrameSync::IdleFrameSync(QWidget* widget)
    : QObject(widget), widget(widget), xcb(QGuiApplication::platformName() == QLatin1String("xcb"))
{
}

void IdleFrameSync::framePainted()
{
    if (!xcb || posted) {
        return;
    }
    posted = true;
    // Queued: it runs once the paint is over and the frame flushed.
    QMetaObject::invokeMethod(this, [this] { settle(); }, Qt::QueuedConnection);
}

void IdleFrameSync::settle()
{
    posted = false;
    QWidget* window = widget->window();
    QWindow* native = window->windowHandle();
    QBackingStore* store = window->backingStore();
    // In a see-through window, beginning a paint clears the area to transparent.
    if (!store || !native || !native->isExposed() || !widget->isVisible() || native->format().hasAlpha() ||
        window->testAttribute(Qt::WA_TranslucentBackground)) {
        return;
    }
    store->beginPaint(QRegion(QRect(widget->mapTo(window, QPoint(0, 0)), widget->size())));
    store->endPaint();
}
