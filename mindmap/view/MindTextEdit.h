#pragma once

#include <QTextEdit>

// The edit box of a node's text. Node texts are HTML from map files of any
// origin, so it loads no resources a text names (no local or remote images).
class MindTextEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit MindTextEdit(QWidget* parent = nullptr);

    void moveCursorEnd();
    QVariant loadResource(int type, const QUrl& name) override;
};
