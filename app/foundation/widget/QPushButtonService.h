#pragma once

#include <QSize>
#include <QString>

class Button;

class QPushButtonService {
public:
    // A new button without parent, of fixed size, with the pointing-hand
    // hover cursor.
    static Button* titleButton(QSize size);
    // The same with the picture at imagePath as its border image.
    static Button* titleButton(QString imagePath, QSize size);
};
