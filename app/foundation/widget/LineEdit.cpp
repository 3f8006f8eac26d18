#include "app/foundation/widget/LineEdit.h"

LineEdit::LineEdit(QWidget* parent) : QLineEdit(parent) {
    setMouseTracking(true);
    setEnabled(true);
    setAttribute(Qt::WA_MacShowFocusRect, false);
}

void LineEdit::mousePressEvent(QMouseEvent* event) { emit mousePress(event); }
