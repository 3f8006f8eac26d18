#pragma once

#include <QTextEdit>

// The edit box of a node's text. Node texts are HTML from map files of any
// origin, so it loads no resources a text names (no local or remote images).
// Its scroll bars are off: the box grows downwards to show all of its text,
// since a text taller than the box would scroll its first lines out of sight.
class MindTextEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit MindTextEdit(QWidget* parent = nullptr);

    // Lays the box over a node: its place, its width, and the least height.
    void placeOver(const QRect& node);
    void moveCursorEnd();
    QVariant loadResource(int type, const QUrl& name) override;

private:
    // The node's height, or more when the text needs it.
    void fitHeightToText();

    int leastHeight = 0;
};
