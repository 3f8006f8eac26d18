#include "mindmap/view/MindTextEdit.h"

#include <QScrollBar>
#include <QTextDocument>
#include <QtMath>

MindTextEdit::MindTextEdit(QWidget* parent) : QTextEdit(parent) {
    connect(document(), &QTextDocument::contentsChanged, this, [this] {
        if (isVisible()) fitHeightToText();
    });
}

void MindTextEdit::placeOver(const QRect& node) {
    leastHeight = node.height();
    move(node.topLeft());
    setFixedSize(node.size());
}

void MindTextEdit::fitHeightToText() {
    // The frame, the padding and the margins around the viewport.
    const int chrome = height() - viewport()->height();
    const int needed = qCeil(document()->size().height()) + chrome;
    setFixedHeight(qMax(leastHeight, needed));
    verticalScrollBar()->setValue(0);
}

void MindTextEdit::moveCursorEnd() { moveCursor(QTextCursor::End); }

// Empty but not null: on a null answer the document would read the named file itself.
QVariant MindTextEdit::loadResource(int, const QUrl&) { return QVariant(QByteArray("")); }
