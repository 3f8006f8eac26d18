#include "app/foundation/widget/Widget.h"

#include <QContextMenuEvent>
#include <QMenu>

Widget::Widget(QWidget* parent) : QWidget(parent), menu(new QMenu(this)) {}

Widget::Widget(qint64 id, QWidget* parent) : QWidget(parent), id(id), menu(new QMenu(this)) {}

Widget::Widget(QString name, QWidget* parent)
    : QWidget(parent), name(std::move(name)), menu(new QMenu(this)) {}

void Widget::addPopAction(QAction* action) { menu->addAction(action); }

void Widget::setPopActionStyle(QString style) { menu->setStyleSheet(style); }

void Widget::enterEvent(QEvent* event) { emit enter(name, id, this, event); }

void Widget::leaveEvent(QEvent* event) { emit leave(name, id, this, event); }

void Widget::mousePressEvent(QMouseEvent* event) { emit mousePress(name, id, this, event); }

void Widget::mouseDoubleClickEvent(QMouseEvent* event) { emit doubleClick(name, id, this, event); }

void Widget::contextMenuEvent(QContextMenuEvent* event) { menu->exec(event->globalPos()); }
