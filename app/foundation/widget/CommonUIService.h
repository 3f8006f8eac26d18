#pragma once

#include <QSize>
#include <QString>

struct SepLine;

class CommonUIService {
public:
    // A new separator, 2 pixels wide and size.height() high (size.width() is
    // not used), owned by the caller.
    static SepLine* makeSepLine(QSize size, QString leftColour, QString rightColour);
};
