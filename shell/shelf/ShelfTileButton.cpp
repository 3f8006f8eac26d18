#include "shell/shelf/ShelfTileButton.h"

namespace {
const QString SeeThrough = QStringLiteral(" QPushButton { background:transparent; border:none; }");
}

ShelfTileButton::ShelfTileButton(QWidget* parent) : Button(parent) { setStyleSheet(SeeThrough); }

bool ShelfTileButton::idle() const {
    // Another sheet, or any state a sheet may draw for, takes the style's road.
    return styleSheet() == SeeThrough && isEnabled() && !isDown() && !isChecked() && !hasFocus() && !underMouse()
           && !isDefault() && text().isEmpty() && icon().isNull() && !menu();
}

void ShelfTileButton::paintEvent(QPaintEvent* event) {
    if (!idle()) Button::paintEvent(event);
}
