/*
 * Turns the mouse and hover events of one window into moves and edge resizes of it. A pointer move
 * outside a drag records the edge under the pointer in direction; a press then starts a resize if
 * an edge is recorded, or a move if it falls in the title band. Later pointer moves carry the drag
 * on, and the release clears the state. A press relies on a pointer move before it, since it does
 * not look for the edge itself.
 */
#include "app/foundation/window/WindowCommonService.h"

#include <QGuiApplication>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>

// Has no QObject parent, so the window does not delete it. The window must not be null.
WindowCommonService::WindowCommonService(QWidget* window, int titleHeight, int margin,
                                         bool handleMouseMove, bool resizable, QSize minimumSize)
    : QObject(nullptr),
      widget(window),
      titleHeight(titleHeight),
      margin(margin),
      minimumSize(minimumSize),
      handleMouseMove(handleMouseMove),
      resizable(resizable) {
    widget->setMouseTracking(true);
    widget->setAttribute(Qt::WA_Hover);
    widget->installEventFilter(this);
    // Read once: later screen changes are not followed. With no screen the rectangle stays null,
    // and its top of 0 is the limit for top edge drags.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        availableGeometry = screen->availableGeometry();
}

bool WindowCommonService::eventFilter(QObject* watched, QEvent* event) {
    if (watched != widget) return false;
    switch (event->type()) {
    case QEvent::HoverMove: {
        const QPoint local = static_cast<QHoverEvent*>(event)->posF().toPoint();
        // In a title drag of 5 pixels the window has already moved by 5 when the echo comes, so
        // mapping the same local point to the screen would give 5 more and move it again.
        const bool echo = echoPending && local == echoPos;
        // Cleared by every hover move, matching or not, so an old position cannot swallow a later
        // real move.
        echoPending = false;
        if (!echo) pointerMove(local, widget->mapToGlobal(local));
        return true;
    }
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        press(mouse->localPos().toPoint(), mouse->screenPos().toPoint());
        return true;
    }
    case QEvent::MouseMove: {
        if (!handleMouseMove) return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        echoPos = mouse->localPos().toPoint();
        echoPending = true;
        pointerMove(echoPos, mouse->screenPos().toPoint());
        return true;
    }
    case QEvent::MouseButtonRelease:
        release();
        return true;
    case QEvent::MouseButtonDblClick:
        return true;
    default:
        return false;
    }
}

void WindowCommonService::press(QPoint local, QPoint global) {
    lastPos = local;
    // An edge wins over the title band. With a margin of 5 and a title height of 40, the band is y
    // 6 to 39.
    if (direction != None) {
        resizing = true;
    } else if (margin < local.y() && local.y() < titleHeight) {
        moving = true;
        pressPos = global;
    }
}

void WindowCommonService::pointerMove(QPoint local, QPoint global) {
    if (moving) {
        widget->move(widget->pos() + (global - pressPos));
        // Each step is measured from the one before, because the window's position already
        // includes the earlier steps.
        pressPos = global;
        widget->setFixedSize(widget->size());
        return;
    }
    if (resizing) {
        resizeBy(local);
        return;
    }
    // Reached only outside a drag, so the edge taken at the press holds even when the pointer
    // leaves the margin.
    direction = resizable ? hoverDirection(local) : None;
    switch (direction) {
    case Left:
    case Right:
        widget->setCursor(Qt::SizeHorCursor);
        break;
    case Top:
    case Bottom:
        widget->setCursor(Qt::SizeVerCursor);
        break;
    default:
        widget->setCursor(Qt::ArrowCursor);
        resizing = false;
    }
}

void WindowCommonService::resizeBy(QPoint local) {
    const QPoint delta = local - lastPos;
    lastPos = local;
    const QRect geometry = widget->geometry();
    const int x = geometry.x(), y = geometry.y();
    const int width = geometry.width(), height = geometry.height();
    const bool minWidth = minimumSize.width() != -1, minHeight = minimumSize.height() != -1;

    switch (direction) {
    case Right:
    case Bottom: {
        QSize size(width + delta.x(), height + delta.y());
        if (minWidth && minHeight) size = size.expandedTo(minimumSize);
        widget->setFixedSize(size);
        break;
    }
    case Left: {
        if (minWidth && width < minimumSize.width()) {
            widget->setFixedWidth(minimumSize.width());
            break;
        }
        // The local x is the pointer's distance from the left edge: at x 100 and width 400, a
        // local x of -20 gives x 80 and width 420, and the right edge stays at 500.
        int newX = x + local.x(), newWidth = width - local.x();
        if (newX <= 0) {
            // Keep the right edge where it was.
            newWidth = local.x() < 0 ? width + x : width;
            newX = 0;
        }
        widget->setFixedSize(newWidth, height);
        widget->move(newX, y);
        break;
    }
    case Top: {
        if (minHeight && height < minimumSize.height()) {
            widget->setFixedHeight(minimumSize.height());
            break;
        }
        int newY = y + local.y(), newHeight = height - local.y();
        // Stops at the top of the available area with the bottom edge kept: y 30, height 300 and a
        // top of 27 give height 303 at y 27.
        if (newY < availableGeometry.top()) {
            newHeight = height + y - availableGeometry.top();
            newY = availableGeometry.top();
        }
        widget->setFixedSize(width, newHeight);
        widget->move(x, newY);
        break;
    }
    default:
        break;
    }
}

// The order of the tests settles the corners: top left counts as Left, top right as Top, bottom
// right as Right.
int WindowCommonService::hoverDirection(QPoint local) const {
    const int width = widget->width(), height = widget->height();
    if (local.x() < margin) return Left;
    if (local.y() < margin) return Top;
    if (width - margin < local.x() && local.x() < width) return Right;
    if (height - margin < local.y() && local.y() < height) return Bottom;
    return None;
}

int WindowCommonService::canResizeNow(QPoint point) const {
    return resizable ? hoverDirection(point) : None;
}

// Forgetting the edge means the next resize needs a fresh pointer move over one.
void WindowCommonService::release() {
    moving = false;
    resizing = false;
    direction = None;
    widget->setCursor(Qt::ArrowCursor);
}

void WindowCommonService::mouseReleaseEvent(QMouseEvent*) { release(); }

void WindowCommonService::mouseDoublePressEvent(QMouseEvent* event) {
    if (qRound(event->localPos().y()) > titleHeight) return;
    if (widget->isMaximized())
        widget->showNormal();
    else
        widget->showMaximized();
}

// Unlike release(), leaves a title drag under way.
void WindowCommonService::clear() {
    direction = None;
    resizing = false;
    widget->setCursor(Qt::ArrowCursor);
}

void WindowCommonService::clearCursor() { widget->setCursor(Qt::ArrowCursor); }
