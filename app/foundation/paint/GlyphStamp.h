#pragma once

#include <QVector>
#include <QtGlobal>

#include <cstddef>

class QPainter;
class QPointF;
class QRawFont;

// Draws a glyph run exactly as QPainter::drawGlyphRun draws it, from each
// glyph's coverage read once. The raster engine blends a glyph into the page a
// pixel at a time, after looking it up in the font engine's glyph set (on a
// CJK page most of a paint's time); the coverage of the glyph drawn once on a
// clear image, blended over the page with the toolkit's arithmetic four
// pixels at a time, gives each pixel the same value. Over a plain page (most
// glyphs' place) a copy keeps its pixels blended over it, up to a bound per
// thread, and writes them where the page under them is still plain.
//
// Each copy is checked when made: the glyph drawn by the toolkit over a
// background of every sort of pixel must equal the copy blended over it, in
// the page's pixel format, or the glyph is left to the toolkit. So are runs in
// a see-through or patterned pen, at positions off whole pixels or at x = 0
// (where the toolkit renders a glyph a fraction of a pixel otherwise), under a
// transformation or clip a copy cannot follow (see StampTarget), and glyphs
// the toolkit draws in colour.
//
// A glyph's copy is made when it is met in a later paint than its first, a
// glyph not copied yet being drawn by the toolkit in its place in the run (the
// glyphs around it from their copies, each over the one before as the toolkit
// draws them): making copies costs more than drawing, and the first page's
// glyphs are all new. The copies are the calling thread's, kept up to a bound
// of glyphs.
class GlyphStamp {
public:
    // A new paint of the calling thread begins.
    static void startPaint();
    // False, having drawn nothing, where the copies can give none of the run's
    // pixels; true when the run is drawn, from copies or by the toolkit.
    static bool draw(QPainter* painter, const QRawFont& font, const QVector<quint32>& glyphs,
                     const QVector<QPointF>& positions);
    // The calling thread's copies' pixels blended over a plain page, in bytes.
    static std::size_t plainBytesHeld();

    // The bound of plainBytesHeld: a CJK book's most frequent glyphs, most of
    // a page's, at a reading size.
    static constexpr std::size_t MaxPlainBytes = std::size_t(1) << 20;
};
