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

signals:
    void mousePress(QMouseEvent* event);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};
