/*
 * Builds Qt input events by hand and delivers them synchronously with sendEvent(), so a widget's
 * handlers have run when each function returns. The mouse functions share sendMouse(), and the
 * shorter overloads work out the global point from the widget's place on screen. Where a bool is
 * returned, it tells whether the event ended up accepted.
 */
#include "tests/support/qt/SyntheticInput.h"

#include <QApplication>
#include <QEvent>
#include <QHoverEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QTimer>
#include <QWidget>

namespace SyntheticInput {

namespace {

// The kit's signals carry event pointers; signal spies need them registered.
const bool eventTypesRegistered = [] {
    // Each name must be spelled as in the signal's signature, since the types are looked up by
    // name.
    qRegisterMetaType<QEvent*>("QEvent*");
    qRegisterMetaType<QMouseEvent*>("QMouseEvent*");
    qRegisterMetaType<QKeyEvent*>("QKeyEvent*");
    qRegisterMetaType<QResizeEvent*>("QResizeEvent*");
    qRegisterMetaType<QCloseEvent*>("QCloseEvent*");
    return true;
}();

bool sendMouse(QWidget* widget, QEvent::Type type, QPoint local, QPoint global,
               Qt::MouseButton button, Qt::MouseButtons buttons) {
    // The local point also serves as the window position, so a handler that reads windowPos() gets
    // widget coordinates.
    QMouseEvent event(type, QPointF(local), QPointF(local), QPointF(global), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
    // Qt passes an ignored mouse event on to the parent widgets, so true can also come from an
    // ancestor's handler.
    return event.isAccepted();
}

}  // namespace

bool press(QWidget* widget, QPoint local, QPoint global, Qt::MouseButton button) {
    // The button is given twice: as the one that caused the event and as part of the buttons now
    // down.
    return sendMouse(widget, QEvent::MouseButtonPress, local, global, button, button);
}

bool press(QWidget* widget, QPoint local, Qt::MouseButton button) {
    return press(widget, local, widget->mapToGlobal(local), button);
}

bool move(QWidget* widget, QPoint local, QPoint global, Qt::MouseButtons buttons) {
    // A move is caused by no button; `buttons` says which are held, by default the left one, which
    // makes it a drag.
    return sendMouse(widget, QEvent::MouseMove, local, global, Qt::NoButton, buttons);
}

bool move(QWidget* widget, QPoint local, Qt::MouseButtons buttons) {
    return move(widget, local, widget->mapToGlobal(local), buttons);
}

bool release(QWidget* widget, QPoint local, Qt::MouseButton button) {
    // The button state is empty because the released button no longer counts as down.
    return sendMouse(widget, QEvent::MouseButtonRelease, local, widget->mapToGlobal(local), button,
                     Qt::NoButton);
}

bool doubleClick(QWidget* widget, QPoint local) {
    // Sends the double-click event alone, without the press and release that come before it in
    // real use.
    return sendMouse(widget, QEvent::MouseButtonDblClick, local, widget->mapToGlobal(local),
                     Qt::LeftButton, Qt::LeftButton);
}

bool hoverMove(QWidget* widget, QPoint local) {
    QHoverEvent event(QEvent::HoverMove, QPointF(local), QPointF(local));
    QApplication::sendEvent(widget, &event);
    return event.isAccepted();
}

void enter(QWidget* widget) {
    QEnterEvent event(QPointF(0, 0), QPointF(0, 0), QPointF(widget->mapToGlobal(QPoint(0, 0))));
    QApplication::sendEvent(widget, &event);
}

void leave(QWidget* widget) {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(widget, &event);
}

QWidget* contextMenu(QWidget* widget, QPoint local) {
    QWidget* popped = nullptr;
    // The menu runs its own loop; the timer fires inside it.
    QTimer::singleShot(0, [&popped] {
        popped = QApplication::activePopupWidget();
        // Closing the menu ends its loop, which lets the sendEvent() below return.
        if (popped) popped->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, local, widget->mapToGlobal(local));
    QApplication::sendEvent(widget, &event);
    // A menu that lived on the handler's stack is gone by now, so compare the result with null
    // rather than use it.
    return popped;
}

}  // namespace SyntheticInput
