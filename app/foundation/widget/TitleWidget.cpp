/*
 * Turns pointer positions into steps: a press stores the global position, and each left-button
 * move reports the difference and stores the new one. From x 100, moves to 103 and 108 report 3
 * and 5.
 */
#include "app/foundation/widget/TitleWidget.h"

#include <QMouseEvent>

TitleWidget::TitleWidget(QWidget* parent) : QWidget(parent) {}

void TitleWidget::mouseDoubleClickEvent(QMouseEvent* event) { emit doubleClickEvent(event); }

void TitleWidget::mousePressEvent(QMouseEvent* event) {
    dragPos = event->globalPos();
    QWidget::mousePressEvent(event);
}

void TitleWidget::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) {
        const QPoint delta = event->globalPos() - dragPos;
        dragPos = event->globalPos();
        emit drag(delta.x(), delta.y());
    }
    QWidget::mouseMoveEvent(event);
}
