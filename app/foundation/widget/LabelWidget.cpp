/*
 * Turns mouse events into signals that carry the label and its ids.
 */
#include "app/foundation/widget/LabelWidget.h"

LabelWidget::LabelWidget(qint64 id, QWidget* parent) : QLabel(parent), id(id) {}

LabelWidget::LabelWidget(QString name, QWidget* parent) : QLabel(parent), name(std::move(name)) {}

// The event lives only while its handler runs, so slots that read it need a direct connection.
void LabelWidget::enterEvent(QEvent* event) { emit enter(name, id, this, event); }

void LabelWidget::leaveEvent(QEvent* event) { emit leave(name, id, this, event); }

void LabelWidget::mousePressEvent(QMouseEvent* event) { emit mousePress(name, id, this, event); }

void LabelWidget::mouseDoubleClickEvent(QMouseEvent* event) { emit doubleClick(id, this, event); }
