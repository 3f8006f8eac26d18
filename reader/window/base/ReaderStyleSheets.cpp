/*
 * Turns the colours and the id of a PageStyle into Qt style sheets and icon file names, and pins
 * the height of widgets. The results are plain strings, so after a change of style they have to be
 * made and applied again.
 */
#include "reader/window/base/ReaderStyleSheets.h"

#include "app/foundation/theme/PageStyle.h"

#include <QWidget>

// Colours are pasted in as they stand, so each must be text that a Qt style sheet accepts as a
// colour.
ReaderStyleSheets ReaderStyleSheets::make(const PageStyle& s)
{
    ReaderStyleSheets sheets;
    sheets.actionButton = "QPushButton:hover {  border:none; color: " + s.buttonHoverTextColor +
                          "; }QPushButton { border:none; color: " + s.buttonTextColor +
                          "; }QPushButton:focus { color: " + s.buttonHoverTextColor + "; }";
    sheets.chosenActionButton = "QPushButton:hover { border:none; color: " + s.buttonHoverTextColor +
                                "; }QPushButton {   color: " + s.buttonTextColor +
                                "; }QPushButton:focus { color: " + s.buttonHoverTextColor + "; }";
    sheets.titleButton = " QPushButton { background:" + s.panelBackgroundColor + "; color: " + s.controlTextColor +
                         "; border-radius: 0px; border:0px; }  QPushButton::hover { background:" +
                         s.buttonHoverBackgroundColor + "; color: " + s.controlTextColor +
                         "; border-radius: 0px; border:0px; }";
    sheets.titleLabel = " QLabel { background:" + s.panelBackgroundColor + ";  color: " + s.controlTextColor +
                        "; border-radius: 0px; border:0px; }  QLabel::hover { background:" +
                        s.buttonHoverBackgroundColor + ";  color: " + s.controlTextColor +
                        "; border-radius: 0px; border:0px; }";
    sheets.table = " QTableWidget::item::selected {  color:" + s.controlTextColor +
                   "; border:none; background: " + s.selectedBackgroundColor + "; }" +
                   " QTableWidget::item::hover {  color:" + s.controlTextColor +
                   "; border:none; background: " + s.selectedBackgroundColor + "; }" +
                   " QTableWidget::item { color: " + s.controlTextColor + "; background: " +
                   s.panelBackgroundColor + "; }" + " QTableWidget { border:none; background: " +
                   s.panelBackgroundColor + "; } ";
    return sheets;
}

// The prefix "a/close" with the style id "dark" gives a/close_dark.png, or
// a/close_dark_selected.png when selected.
QString ReaderStyleSheets::iconPath(const QString& prefix, bool selected, const PageStyle& style)
{
    return prefix + "_" + style.id + (selected ? "_selected" : "") + ".png";
}

QString ReaderStyleSheets::iconStyle(const QString& prefix, bool hover, const PageStyle& style)
{
    const QString selected = iconPath(prefix, true, style);
    // Without hover the selected picture shows in each state of the button; otherwise it shows
    // only under the pointer and the plain one the rest of the time.
    if (!hover) {
        return " QPushButton { border-image: url(" + selected + "); }";
    }
    return " QPushButton:hover { border-image: url(" + selected + "); }" + " QPushButton { border-image: url(" +
           iconPath(prefix, false, style) + "); }";
}

void ReaderStyleSheets::fixHeight(QWidget* label, int height)
{
    label->setFixedHeight(height);
    QSizePolicy policy = label->sizePolicy();
    // A label that wraps words asks its layout for a height that depends on its width; clearing
    // the flag keeps the fixed height in charge. sizePolicy() returns a copy, so the change counts
    // only once it is set back.
    policy.setHeightForWidth(false);
    label->setSizePolicy(policy);
}
