/*
 * Sends mouse events out as signals and serves a context menu that all the pop-up functions reach
 * through getMenu. The signals carry the event pointer itself, valid only while the handler runs,
 * so a receiver must not keep it or be connected queued.
 */
#include "app/foundation/widget/Widget.h"

#include <QContextMenuEvent>
#include <QMenu>

Widget::Widget(QWidget* parent) : QWidget(parent) {}

Widget::Widget(qint64 id, QWidget* parent) : QWidget(parent), id(id) {}

Widget::Widget(QString name, QWidget* parent) : QWidget(parent), name(std::move(name)) {}

QMenu* Widget::getMenu() {
    // The widget is the menu's parent and deletes it.
    if (!menu) menu = new QMenu(this);
    return menu;
}

void Widget::addPopAction(QAction* action) { getMenu()->addAction(action); }

void Widget::setPopActionStyle(QString style) { getMenu()->setStyleSheet(style); }

void Widget::enterEvent(QEvent* event) { emit enter(name, id, this, event); }

void Widget::leaveEvent(QEvent* event) { emit leave(name, id, this, event); }

void Widget::mousePressEvent(QMouseEvent* event) { emit mousePress(name, id, this, event); }

void Widget::mouseDoubleClickEvent(QMouseEvent* event) { emit doubleClick(name, id, this, event); }

void Widget::contextMenuEvent(QContextMenuEvent* event) { getMenu()->exec(event->globalPos()); }
