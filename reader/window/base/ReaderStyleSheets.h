#pragma once

#include <QString>

class PageStyle;
class QWidget;

// The style sheets the reading window keeps for its buttons, labels and
// tables, rebuilt from the theme on every theme pass; and the themed picture
// names the window and its panels share.
struct ReaderStyleSheets {
    QString actionButton;
    QString chosenActionButton;
    QString titleButton;
    QString titleLabel;
    QString table;

    static ReaderStyleSheets make(const PageStyle& style);
    // prefix + "_" + theme name [+ "_selected"] + ".png".
    static QString iconPath(const QString& prefix, bool selected, const PageStyle& style);
    // Hover: the selected picture under the mouse, the plain one otherwise;
    // else the selected picture alone.
    static QString iconStyle(const QString& prefix, bool hover, const PageStyle& style);
    // A wrapped label of fixed height needs no height for its width: the
    // layouts then skip laying its text out at every trial width.
    static void fixHeight(QWidget* label, int height);
};
