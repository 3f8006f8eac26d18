#pragma once

#include <QTextEdit>

// A multi-line text field that can put its cursor at either end.
class TextEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit TextEdit(QWidget* parent = nullptr);

    void moveCursorEnd();
    void moveCursorStart();
};
