#include "app/foundation/widget/LineEdit.h"

namespace {

// The parent a field is made in to take the font it is made in: a child of
// the field's own parent, so that the font resolves as it will there.
QWidget* holding(const QFont& font, QWidget* parent) {
    auto* carrier = new QWidget(parent);
    carrier->setFont(font);
    return carrier;
}

}  // namespace

LineEdit::LineEdit(QWidget* parent) : QLineEdit(parent) { setUp(); }

LineEdit::LineEdit(const QFont& font, QWidget* parent) : QLineEdit(holding(font, parent)) {
    QWidget* carrier = parentWidget();
    setFont(font);
    setParent(parent);
    delete carrier;
    setUp();
}

void LineEdit::setUp() {
    setMouseTracking(true);
    setEnabled(true);
    setAttribute(Qt::WA_MacShowFocusRect, false);
}

void LineEdit::mousePressEvent(QMouseEvent* event) { emit mousePress(event); }
