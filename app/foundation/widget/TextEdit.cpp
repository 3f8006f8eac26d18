/*
 * Moves a copy of the text cursor and hands it back, since the field follows only setTextCursor;
 * MoveAnchor takes the anchor along, which drops any selection.
 */
#include "app/foundation/widget/TextEdit.h"

#include <QTextCursor>

TextEdit::TextEdit(QWidget* parent) : QTextEdit(parent) {}

void TextEdit::moveCursorEnd() {
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::End, QTextCursor::MoveAnchor);
    setTextCursor(cursor);
}

void TextEdit::moveCursorStart() {
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::Start, QTextCursor::MoveAnchor);
    setTextCursor(cursor);
}
