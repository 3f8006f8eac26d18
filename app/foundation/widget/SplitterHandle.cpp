#include "app/foundation/widget/SplitterHandle.h"

#include "app/foundation/widget/Splitter.h"

#include <QMouseEvent>

SplitterHandle::SplitterHandle(Qt::Orientation orientation, Splitter* splitter)
    : QSplitterHandle(orientation, splitter), owner(splitter) {}

void SplitterHandle::setHandlerEnabled() { setEnabled(true); }

void SplitterHandle::setHandlerDisabled() { setEnabled(false); }

// The toolkit keeps where the handle was gripped, so that a drag moves the
// handle by the pointer's path. It counts the grip from the left (top) of the
// grab area, which a thin handle widens by a margin that the splitter's layout
// does not count: given from the edge the layout places, the grip leaves the
// handle no pixel off.
void SplitterHandle::mousePressEvent(QMouseEvent* event) {
    const QMargins margins = contentsMargins();
    const QPointF edge = orientation() == Qt::Horizontal ? QPointF(margins.left(), 0) : QPointF(0, margins.top());
    QMouseEvent fromEdge(event->type(), event->localPos() - edge, event->windowPos(), event->screenPos(),
                         event->button(), event->buttons(), event->modifiers(), event->source());
    QSplitterHandle::mousePressEvent(&fromEdge);
    owner->mousePress(event);
}

void SplitterHandle::mouseReleaseEvent(QMouseEvent* event) {
    QSplitterHandle::mouseReleaseEvent(event);
    owner->mouseRelease(event);
}
