#include "app/foundation/window/CoveredWindowStore.h"

#include <QBackingStore>
#include <QEvent>
#include <QExposeEvent>
#include <QWidget>
#include <QWindow>

namespace {

// The store's size while given back: an empty one is not made at all.
const QSize ReleasedSize(1, 1);

}  // namespace

CoveredWindowStore::CoveredWindowStore(QWidget* cover, QWidget* covered)
    : QObject(cover), cover(cover), covered(covered)
{
    cover->installEventFilter(this);
    cover->winId();
    cover->windowHandle()->installEventFilter(this);
    covered->winId();
    covered->windowHandle()->installEventFilter(this);
}

CoveredWindowStore::~CoveredWindowStore()
{
    restore();
    if (covered && covered->windowHandle()) covered->windowHandle()->removeEventFilter(this);
}

bool CoveredWindowStore::eventFilter(QObject* watched, QEvent* event)
{
    if (!cover || !covered) return false;
    const QEvent::Type type = event->type();
    if (watched == cover->windowHandle() && type == QEvent::Expose) {
        releaseUnder(static_cast<QExposeEvent*>(event)->region());
    } else if (watched == covered->windowHandle() && type == QEvent::Expose) {
        // Before the toolkit answers the expose from the store it gave back.
        restore();
    } else if (watched == cover &&
               (type == QEvent::Hide || type == QEvent::Move || type == QEvent::Resize || type == QEvent::Close)) {
        restore();
    }
    return false;
}

void CoveredWindowStore::releaseUnder(const QRegion& exposed)
{
    if (isReleased || !covered->isVisible() || !cover->isVisible()) return;
    QBackingStore* store = covered->backingStore();
    if (!store) return;
    // The cover shown whole, its frame with it, over the whole covered window
    // and its frame.
    if (exposed.intersected(cover->rect()) != QRegion(cover->rect()) ||
        !cover->frameGeometry().contains(covered->frameGeometry())) {
        return;
    }
    store->resize(ReleasedSize);
    isReleased = true;
}

void CoveredWindowStore::restore()
{
    if (!isReleased) return;
    isReleased = false;
    // A store smaller than its window is made again at the window's size, and
    // everything painted, at the window's next paint.
    if (covered) covered->update();
}
