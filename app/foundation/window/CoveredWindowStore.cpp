#include "app/foundation/window/CoveredWindowStore.h"

#include <QBackingStore>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace {

// The least store the toolkit keeps: an empty one would be made anew at its first use.
const QSize GivenBackSize(1, 1);

}  // namespace

CoveredWindowStore::CoveredWindowStore(QWidget* window) : QObject(window), window(window) {
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &CoveredWindowStore::activeWindowChanged);
}

void CoveredWindowStore::activeWindowChanged(QWindow* active) {
    QWindow* own = window->windowHandle();
    QBackingStore* store = window->backingStore();
    if (!active || !own || active == own || !store || !window->isVisible() || window->isMinimized()) return;
    if (!active->isVisible() || !active->frameGeometry().contains(own->frameGeometry())) return;
    if (store->size() == GivenBackSize) return;
    own->installEventFilter(this);
    store->resize(GivenBackSize);
}

bool CoveredWindowStore::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Expose && watched == window->windowHandle()) {
        QBackingStore* store = window->backingStore();
        if (store && store->size() != window->size()) window->update();
        watched->removeEventFilter(this);
    }
    return false;
}
