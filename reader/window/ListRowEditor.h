#pragma once

#include <QFont>

class Button;
class PageStyle;
class QRect;
class QString;
class QWidget;
class TextEdit;

// The editor that the bookmark and note lists open over a row: a text field
// above a bar with "取 消" and "确 定". Its widgets belong to the list's content.
class ListRowEditor {
public:
    ListRowEditor(QWidget* content, const QFont& font, int buttonSpacing);

    // Over place, holding text, all of it selected and focused.
    void open(const QRect& place, const QString& text);
    void hide();
    void updateTheme(const PageStyle& style);

    QWidget* panel = nullptr;
    TextEdit* text = nullptr;
    Button* ok = nullptr;
    Button* cancel = nullptr;
};
