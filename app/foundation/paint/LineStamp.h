#pragma once

class QLine;
class QPainter;

// Draws a straight line exactly as QPainter::drawLine draws it, from a copy
// drawn once. An antialiased line through the raster engine is blended a
// pixel at a time (some 180,000 instructions for the 900-pixel border of a
// framed block); its pixels, drawn once on a clear image, are the pen's
// colour already weighted by coverage, and blending that image over the
// page gives each pixel the same value the line's blend gives it.
//
// Only where that holds: an opaque solid pen and a solid line, horizontal or
// vertical, drawn over the whole copy unclipped by a raster engine into an
// image of 32-bit pixels, moved by whole pixels, at full opacity and with
// source-over composition. draw() returns false, having drawn nothing, for
// every other line.
//
// The copies are the calling thread's, the most recent few.
class LineStamp {
public:
    static bool draw(QPainter* painter, const QLine& line);
};
