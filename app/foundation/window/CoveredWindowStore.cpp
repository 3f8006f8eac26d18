#include "app/foundation/window/CoveredWindowStore.h"

#include "app/foundation/window/ServerCaughtUp.h"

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
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &CoveredWindowStore::giveBackAfterFrame);
    // The exposes of every window of the application: a window newly shown
    // over this one is exposed on top of it.
    qApp->installEventFilter(this);
}

bool CoveredWindowStore::coveredWholeBy(const QWindow* cover) const {
    const QWindow* own = window->windowHandle();
    const QBackingStore* store = window->backingStore();
    return cover && own && cover != own && store && window->isVisible() && !window->isMinimized() &&
           covers(cover, own) && store->size() != GivenBackSize;
}

void CoveredWindowStore::giveBackUnder(QWindow* cover) {
    if (!coveredWholeBy(cover)) return;
    coveredBy = cover;
    window->backingStore()->resize(GivenBackSize);
}

bool CoveredWindowStore::stillCovered() const {
    const QWindow* own = window->windowHandle();
    return coveredBy && own && coveredBy->isExposed() && covers(coveredBy, own);
}

void CoveredWindowStore::giveBackAfterFrame(QWindow* cover) {
    // Queued behind the cover's paint, whose frame goes to the window system
    // before the event loop takes the next event; giving the store back waits
    // for the X server's answer, so only once the server has that frame.
    if (!coveredWholeBy(cover)) return;
    QPointer<QWindow> shown = cover;
    QMetaObject::invokeMethod(
        this,
        [this, shown] {
            if (shown) ServerCaughtUp::call(shown, [this, shown] { giveBackUnder(shown); });
        },
        Qt::QueuedConnection);
}

bool CoveredWindowStore::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Expose || !watched->isWindowType()) return false;
    auto* exposed = static_cast<QWindow*>(watched);
    if (exposed != window->windowHandle()) {
        if (exposed->isExposed()) giveBackAfterFrame(exposed);
    } else if (coveredBy) {
        if (stillCovered()) return true;
        coveredBy = nullptr;
        QBackingStore* store = window->backingStore();
        if (store && store->size() != window->size()) window->update();
    }
    return false;
}
