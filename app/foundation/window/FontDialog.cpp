/*
 * Reports a font change as a signal instead of passing it on to QFontDialog.
 */
#include "app/foundation/window/FontDialog.h"

#include <QEvent>

FontDialog::FontDialog(QWidget* parent) : QFontDialog(parent) {}

void FontDialog::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange)
        emit fontChange(currentFont());
    else
        QFontDialog::changeEvent(event);
}
