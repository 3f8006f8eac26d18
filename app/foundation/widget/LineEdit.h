#pragma once

#include <QLineEdit>

class QMouseEvent;

// A single-line input that reports presses instead of handling them: a click
// neither moves the text cursor nor starts a selection (focus still follows
// the focus policy).
class LineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit LineEdit(QWidget* parent = nullptr);
    // Made in the font: a line edit lays its text out as it is made, in the
    // font it then has, its parent's (a font engine made for nothing where
    // the field's own font replaces it).
    LineEdit(const QFont& font, QWidget* parent);

signals:
    void mousePress(QMouseEvent* event);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void setUp();
};
