#include "app/foundation/window/CoveredWindowStore.h"

#include <QBackingStore>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace {

// The least store the toolkit keeps: an empty one would be made anew at its first use.
const QSize GivenBackSize(1, 1);

// Whether cover is shown over the whole of own.
bool covers(const QWindow* cover, const QWindow* own) {
    return cover->isVisible() && cover->frameGeometry().contains(own->frameGeometry());
}

}  // namespace

CoveredWindowStore::CoveredWindowStore(QWidget* window) : QObject(window), window(window) {
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &CoveredWindowStore::giveBackUnder);
    // The exposes of every window of the application: a window newly shown
    // over this one is exposed on top of it.
    qApp->installEventFilter(this);
}

void CoveredWindowStore::giveBackUnder(QWindow* cover) {
    QWindow* own = window->windowHandle();
    QBackingStore* store = window->backingStore();
    if (!cover || !own || cover == own || !store || !window->isVisible() || window->isMinimized()) return;
    if (!covers(cover, own)) return;
    if (store->size() == GivenBackSize) return;
    coveredBy = cover;
    store->resize(GivenBackSize);
}

bool CoveredWindowStore::stillCovered() const {
    const QWindow* own = window->windowHandle();
    return coveredBy && own && coveredBy->isExposed() && covers(coveredBy, own);
}

bool CoveredWindowStore::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Expose || !watched->isWindowType()) return false;
    auto* exposed = static_cast<QWindow*>(watched);
    if (exposed != window->windowHandle()) {
        if (exposed->isExposed()) giveBackUnder(exposed);
    } else if (coveredBy) {
        if (stillCovered()) return true;
        coveredBy = nullptr;
        QBackingStore* store = window->backingStore();
        if (store && store->size() != window->size()) window->update();
    }
    return false;
}
