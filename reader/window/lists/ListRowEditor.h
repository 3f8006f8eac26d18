#pragma once

#include <QFont>

class Button;
class PageStyle;
class QMouseEvent;
class QRect;
class ReaderHandler;
class TextStress;
class QString;
class QWidget;
class TextEdit;

// The editor that the bookmark and note lists open over a row: a text field
// above a bar with "取 消" and "确 定". Its widgets belong to the list it is made for.
class ListRowEditor {
public:
    ListRowEditor(QWidget* content, const QFont& font, int buttonSpacing);

    // Over place, holding text, all of it selected and focused.
    void open(const QRect& place, const QString& text);
    void hide();
    void updateTheme(const PageStyle& style);

    // A press on a row with any button but the right one goes to its mark.
    static void goToMark(ReaderHandler* handler, qint64 number, QMouseEvent* event);
    // The mark a double click on a row edits: none for the right button or
    // a mark the window no longer holds.
    static TextStress* markToEdit(ReaderHandler* handler, qint64 number, QMouseEvent* event);

    QWidget* panel = nullptr;
    TextEdit* text = nullptr;
    Button* ok = nullptr;
    Button* cancel = nullptr;
};
