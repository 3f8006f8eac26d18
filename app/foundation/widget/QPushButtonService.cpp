/*
 * Makes fixed-size buttons without a parent, plain or with a picture.
 */
#include "app/foundation/widget/QPushButtonService.h"

#include "app/foundation/widget/Button.h"

Button* QPushButtonService::titleButton(QSize size) {
    auto* button = new Button(nullptr);
    button->setHoverCursor(QCursor(Qt::PointingHandCursor));
    button->setFixedSize(size);
    return button;
}

Button* QPushButtonService::titleButton(QString imagePath, QSize size) {
    Button* button = titleButton(size);
    // Without a selector the sheet also reaches widgets placed inside the button.
    button->setStyleSheet("border-image: url(" + imagePath + ");");
    return button;
}
