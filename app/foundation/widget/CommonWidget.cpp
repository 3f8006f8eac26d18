#include "app/foundation/widget/CommonWidget.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>

CommonWidget::CommonWidget(QWidget* parent) : QWidget(parent) {}

void CommonWidget::enterEvent(QEvent* event) { emit enter(event); }

void CommonWidget::resizeEvent(QResizeEvent* event) { emit resize(event); }

void CommonWidget::paintEvent(QPaintEvent*) {
    // A bare QWidget subclass ignores its style sheet's background unless it
    // draws the widget primitive itself.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
