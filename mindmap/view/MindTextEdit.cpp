#include "mindmap/view/MindTextEdit.h"

MindTextEdit::MindTextEdit(QWidget* parent) : QTextEdit(parent) {}

void MindTextEdit::moveCursorEnd() { moveCursor(QTextCursor::End); }

// Empty but not null: on a null answer the document would read the named file itself.
QVariant MindTextEdit::loadResource(int, const QUrl&) { return QVariant(QByteArray("")); }
