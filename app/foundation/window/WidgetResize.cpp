/*
 * Turns a left press on a border zone into a resize that follows the pointer until a button is
 * released. The press stores the zone, the geometry and the global pointer position, and each move
 * of the drag works from those. Moves outside a drag only choose the cursor.
 */
#include "app/foundation/window/WidgetResize.h"

#include <QMouseEvent>

WidgetResize::WidgetResize(QWidget* parent) : QWidget(parent) {
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    // Without tracking, moves arrive only while a button is held, and hovering would not change
    // the cursor.
    setMouseTracking(true);
}

int WidgetResize::zoneAt(QPoint local) const {
    const int column = local.x() < Band ? 1 : (local.x() > width() - Band ? 3 : 2);
    const int row = local.y() < Band ? 10 : (local.y() > height() - Band ? 30 : 20);
    return row + column;
}

void WidgetResize::mousePressEvent(QMouseEvent* event) {
    const int pressed = zoneAt(event->pos());
    if (event->button() != Qt::LeftButton || pressed == 22) return;
    dragging = true;
    zone = pressed;
    pressGeometry = geometry();
    pressGlobal = event->globalPos();
}

void WidgetResize::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging) {
        if (isMaximized()) return;
        switch (zoneAt(event->pos())) {
        case 11:
        case 33:
            setCursor(Qt::SizeFDiagCursor);
            break;
        case 12:
        case 32:
            setCursor(Qt::SizeVerCursor);
            break;
        case 13:
        case 31:
            setCursor(Qt::SizeBDiagCursor);
            break;
        case 21:
        case 23:
            setCursor(Qt::SizeHorCursor);
            break;
        default:
            setCursor(Qt::ArrowCursor);
        }
        return;
    }
    const QPoint delta = event->globalPos() - pressGlobal;
    // Starting from the geometry at the press keeps a refused move from losing distance: the next
    // one applies the whole delta again.
    QRect target = pressGeometry;
    // Zone 13 splits into column 3 and row 10, so the right and top edges move.
    const int column = zone % 10, row = zone - column;
    if (column == 1) target.setLeft(target.left() + delta.x());
    if (column == 3) target.setRight(target.right() + delta.x());
    if (row == 10) target.setTop(target.top() + delta.y());
    if (row == 30) target.setBottom(target.bottom() + delta.y());
    // One side below its minimum drops the whole rectangle, the other side's change included.
    if (target.width() >= MinWidth && target.height() >= MinHeight) setGeometry(target);
}

void WidgetResize::mouseReleaseEvent(QMouseEvent*) { dragging = false; }
