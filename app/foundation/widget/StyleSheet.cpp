/*
 * Compares the sheets as strings, so only a changed one restyles.
 */
#include "app/foundation/widget/StyleSheet.h"

#include <QWidget>

void StyleSheet::apply(QWidget* widget, const QString& sheet)
{
    if (widget->styleSheet() != sheet) {
        widget->setStyleSheet(sheet);
    }
}
