#pragma once

#include <QImage>
#include <QRect>

class QPainter;

// Where a copy of drawn pixels, blended over a painter's image at a
// whole-pixel offset, can give each pixel what drawing the same thing again
// would give it: a raster engine into an image of 32-bit
// pixels, moved by whole pixels, at full opacity, with source-over
// composition and no clip of the painter's own; and the copy lies whole
// inside the image and its clip, so nothing of it is cut off.
class StampTarget {
public:
    // That area in the painter's coordinates; empty where the painter's state
    // allows no copy at all.
    static QRect openArea(QPainter* painter);
    // The smallest rectangle holding every pixel drawn within an area of a
    // clear image.
    static QRect drawnPixels(const QImage& image, QRect within);
    // Opaque pixels of every sort, the same each time: a background on which
    // a copy blended otherwise than the drawing shows.
    static QImage noise(QSize size, QImage::Format format);
};
