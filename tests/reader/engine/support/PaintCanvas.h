#pragma once

#include "app/foundation/paint/PaintService.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QSize>

#include <functional>

// Painting into a white image through the painter wrapper, and the colours
// translucent fills leave on it.
namespace PaintCanvas {

inline QImage paint(QSize size, const std::function<void(PaintService*)>& steps)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter qp(&image);
    PaintService painter(&qp);
    steps(&painter);
    return image;
}

// The colour at the alpha of mark fills (180) over white.
inline QColor overWhite(const QColor& c)
{
    auto mix = [](int v) { return (v * 180 + 255 * 75 + 127) / 255; };
    return QColor(mix(c.red()), mix(c.green()), mix(c.blue()));
}

}  // namespace PaintCanvas
