#pragma once

#include <QString>

class QWidget;

// A new style sheet restyles its widget and every widget below it that has
// been polished (shown or sized, as a scroll area's bars are once made): a
// frame's sheet is best set before its children are built, and a sheet that
// does not change is not set again.
class StyleSheet {
public:
    // Sets the sheet unless the widget has it already.
    static void apply(QWidget* widget, const QString& sheet);
};
