#pragma once

#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QPen>
#include <QPointF>
#include <QRawFont>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QVector>

#include <memory>
#include <string>

class GlyphCache;
class QImage;
class QPainter;
class QPainterPath;
class QPixmap;

// The drawing surface the page painters use for one paint event. It keeps the
// text font and the text pen between calls, so painters set a text style once
// and draw many strings. The painter belongs to the paint event; its font is
// set only through this wrapper (or within save and restore).
//
// Pages are drawn one character at a time at positions the layout chose, so a
// single character is not shaped again: its glyph comes from the glyph cache
// and waits with its neighbours of the same font and colour, to be drawn as
// one glyph run before anything else is drawn or the text style changes.
// Drawing on the painter directly must go through getPainter() or follow
// flush(); the destructor flushes too.
class PaintService {
public:
    explicit PaintService(QPainter* painter);
    ~PaintService();
    PaintService(const PaintService&) = delete;
    PaintService& operator=(const PaintService&) = delete;

    // For drawing the wrapper does not offer (paths, page numbers); draws the
    // waiting characters first.
    QPainter* getPainter();
    // Draws the waiting characters.
    void flush();
    QFont getTextFont() const;
    // What the glyphs drawn here are found for besides their font: the
    // device's resolution and the painter's layout direction.
    int resolution() const;
    Qt::LayoutDirection direction() const;

    // The family changes only when one is given and not empty.
    void setTextStyle(int pixelSize, bool bold, bool underline, bool italic, bool strikeOut, const QString* family);
    // Changes whenever the painter's font or pen may have changed: a caller
    // that set a text style and colour, and finds the same value, may draw
    // with them again without setting them.
    quint64 textStateSerial() const { return textState; }
    void setTextColor(QColor* color);
    void setPen(QPen pen);
    // Null keeps the painter's brush.
    void setFillColor(QColor* color);

    // text is UTF-8; point is on the baseline.
    void drawString(QPointF point, const std::string& text);
    // Glyph runs shaped before, their origin at origin, in the text pen;
    // narrowed to widthScale of their width when that is below 1.
    void drawGlyphRuns(QPointF origin, const QList<QGlyphRun>& runs, qreal widthScale = 1);
    // Finds the glyph of a one-character text in the current text style now,
    // as a drawString of it after the first would: a later paint draws the
    // character from the glyph cache instead of laying it out.
    void prepareGlyph(const std::string& text);
    void drawImage(int x, int y, int width, int height, QPixmap* pixmap);
    void drawImagePart(int x, int y, QPixmap* pixmap, QRect source);
    void drawImage(QRect target, QRect source, QPixmap* pixmap);
    void drawQImage(QRect target, QRect source, QImage* image);
    void drawLine(int x1, int y1, int x2, int y2);
    // Edges x, y, x + width - 1, y + height - 1; current pen and brush.
    void fillRectangle(int x, int y, int width, int height);
    void fillCircle(int x, int y, int width, int height);
    void drawRoundRect(const QRectF& rect, double xRadius, double yRadius, Qt::SizeMode mode);

private:
    // Queues the glyph of a one-character text; false when it must be drawn
    // with drawText.
    bool queueGlyph(QPointF point, const std::string& text);
    bool glyphsDrawLikeText() const;
    // The glyph cache of the painter's font, found at its first use since the font changed.
    GlyphCache& glyphCache();
    // The painter's font or pen changed.
    void textStateChanged()
    {
        ++textState;
        outlinesEmboldened = -1;
    }
    // Whether text in the painter's font must be drawn as emboldened outlines:
    // a bold the font engine makes up from a face that has none, at a size the
    // raster engine draws as outlines (64 device pixels and more), where it
    // leaves the made-up bold out.
    bool emboldensOutlines() const;
    // Fills the outlines in the pen's colour and thickens them as the font
    // engine's made-up bold does.
    void drawEmboldened(const QPainterPath& outlines);

    QPainter* painter;
    QPen textPen;
    QColor textColour;  // textPen's, compared without asking the pen
    QFont textFont;
    bool fontApplied = false;  // textFont is the painter's font
    bool penApplied = false;   // textPen is the painter's pen
    quint64 textState = 0;
    // glyphsDrawLikeText() for the painter's state since it last changed; -1
    // when not known.
    mutable int likeText = -1;
    // emboldensOutlines() since the painter's state last changed; -1 when not known.
    mutable int outlinesEmboldened = -1;
    // What setTextStyle last applied to textFont.
    struct Applied {
        int pixelSize = -1;
        bool bold = false;
        bool underline = false;
        bool italic = false;
        bool strikeOut = false;
        bool operator==(const Applied& other) const
        {
            return pixelSize == other.pixelSize && bold == other.bold && underline == other.underline &&
                   italic == other.italic && strikeOut == other.strikeOut;
        }
    };
    Applied applied;
    QString appliedFamily;
    std::shared_ptr<GlyphCache> glyphs;  // of the painter's font; null until needed
    int runFont = -1;                    // the glyph cache's font of the waiting glyphs
    QVector<quint32> runGlyphs;
    QVector<QPointF> runPositions;
    // Glyphs of shaped texts waiting, of one face.
    QRawFont shapedFont;
    QVector<quint32> shapedGlyphs;
    QVector<QPointF> shapedPositions;
};
