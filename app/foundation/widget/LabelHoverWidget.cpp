/*
 * Turns pointer enter and leave events into signals; a constructor sets the name or the id,
 * leaving the other empty or 0.
 */
#include "app/foundation/widget/LabelHoverWidget.h"

LabelHoverWidget::LabelHoverWidget(qint64 id, QWidget* parent) : QLabel(parent), id(id) {}

LabelHoverWidget::LabelHoverWidget(QString name, QWidget* parent)
    : QLabel(parent), name(std::move(name)) {}

void LabelHoverWidget::enterEvent(QEvent* event) { emit enter(name, id, this, event); }

void LabelHoverWidget::leaveEvent(QEvent* event) { emit leave(name, id, this, event); }
