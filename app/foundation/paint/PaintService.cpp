#include "app/foundation/paint/PaintService.h"

#include "app/foundation/paint/FallbackFont.h"
#include "app/foundation/paint/GlyphCache.h"
#include "app/foundation/paint/GlyphStamp.h"
#include "app/foundation/paint/LineStamp.h"

#include <QGlyphRun>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRawFont>

#include <cmath>

namespace {

// The one character of UTF-8 text, or false when the text is empty, longer or
// malformed.
bool singleCharacter(const std::string& text, char32_t* character)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    if (size == 1 && bytes[0] < 0x80) {
        *character = bytes[0];
        return true;
    }
    std::size_t length = 0;
    char32_t code = 0;
    if (size == 2 && (bytes[0] & 0xE0) == 0xC0) {
        length = 2;
        code = bytes[0] & 0x1F;
    } else if (size == 3 && (bytes[0] & 0xF0) == 0xE0) {
        length = 3;
        code = bytes[0] & 0x0F;
    } else if (size == 4 && (bytes[0] & 0xF8) == 0xF0) {
        length = 4;
        code = bytes[0] & 0x07;
    } else {
        return false;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((bytes[i] & 0xC0) != 0x80) {
            return false;
        }
        code = (code << 6) | (bytes[i] & 0x3F);
    }
    // Overlong forms, surrogates and values beyond Unicode decode differently
    // in the toolkit: leave them to it.
    static const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
        return false;
    }
    *character = code;
    return true;
}

}  // namespace

PaintService::PaintService(QPainter* painter) : painter(painter) {
    GlyphStamp::startPaint();
    // Qt 5.15 folds its high-quality mode into plain antialiasing.
    painter->setRenderHints(QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform |
                            QPainter::Antialiasing);
}

PaintService::~PaintService() { flush(); }

QPainter* PaintService::getPainter()
{
    flush();
    // The caller may change the painter's font, pen or transformation.
    glyphs.reset();
    penApplied = false;
    likeText = -1;
    textStateChanged();
    return painter;
}

void PaintService::flush()
{
    if (!shapedGlyphs.isEmpty()) {
        if (!GlyphStamp::draw(painter, shapedFont, shapedGlyphs, shapedPositions)) {
            QGlyphRun run;
            run.setRawFont(shapedFont);
            run.setGlyphIndexes(shapedGlyphs);
            run.setPositions(shapedPositions);
            painter->drawGlyphRun(QPointF(0, 0), run);
        }
        shapedGlyphs.resize(0);
        shapedPositions.resize(0);
    }
    if (runGlyphs.isEmpty()) {
        return;
    }
    if (emboldensOutlines()) {
        const QRawFont& font = glyphs->rawFont(runFont);
        QPainterPath outlines;
        for (int i = 0; i < runGlyphs.size(); ++i) {
            outlines.addPath(font.pathForGlyph(runGlyphs.at(i)).translated(runPositions.at(i)));
        }
        drawEmboldened(outlines);
    } else if (!GlyphStamp::draw(painter, glyphs->rawFont(runFont), runGlyphs, runPositions)) {
        QGlyphRun run;
        run.setRawFont(glyphs->rawFont(runFont));
        run.setGlyphIndexes(runGlyphs);
        run.setPositions(runPositions);
        painter->drawGlyphRun(QPointF(0, 0), run);
    }
    // The run has let go of the vectors, so they keep their room.
    runGlyphs.resize(0);
    runPositions.resize(0);
}

QFont PaintService::getTextFont() const { return textFont; }

int PaintService::resolution() const { return painter->device()->logicalDpiY(); }

GlyphCache& PaintService::glyphCache() {
    if (!glyphs) glyphs = GlyphCache::forFont(painter->font(), resolution(), direction());
    return *glyphs;
}

Qt::LayoutDirection PaintService::direction() const { return painter->layoutDirection(); }

void PaintService::setTextStyle(int pixelSize, bool bold, bool underline, bool italic, bool strikeOut,
                                const QString* family) {
    const QFont::Weight weight = bold ? QFont::Bold : QFont::Normal;
    const QFont::Style style = italic ? QFont::StyleItalic : QFont::StyleNormal;
    // Painters mostly hand over a copy of the family applied: shared text is equal text.
    const bool newFamily =
        family && !family->isEmpty() && !family->isSharedWith(appliedFamily) && appliedFamily != *family;
    // Page painters set the style before every character; handing the painter
    // the same font again would make it look up its font engine again. The
    // plain copy of what was applied is compared, not the font's fields.
    const Applied wanted{pixelSize, bold, underline, italic, strikeOut};
    if (fontApplied && !newFamily && applied == wanted) {
        return;
    }
    applied = wanted;
    flush();
    glyphs.reset();
    textFont.setPixelSize(pixelSize);
    textFont.setWeight(weight);
    textFont.setUnderline(underline);
    textFont.setStrikeOut(strikeOut);
    textFont.setStyle(style);
    if (newFamily) {
        FallbackFont::setFamily(textFont, *family);
        appliedFamily = *family;
    }
    painter->setFont(textFont);
    fontApplied = true;
    textStateChanged();
}

void PaintService::setTextColor(QColor* color) {
    if (!color) return;
    // Page painters set the colour before every character; an unchanged pen
    // keeps the waiting characters in one run.
    if (penApplied && textColour == *color) return;
    flush();
    textColour = *color;
    textPen = QPen(*color);
    painter->setPen(textPen);
    penApplied = true;
    likeText = -1;
    textStateChanged();
}

void PaintService::setPen(QPen pen) {
    flush();
    painter->setPen(pen);
    penApplied = false;
    likeText = -1;
    textStateChanged();
}

void PaintService::setFillColor(QColor* color) {
    if (color) painter->setBrush(QBrush(*color, Qt::SolidPattern));
}

void PaintService::drawString(QPointF point, const std::string& text) {
    if (queueGlyph(point, text)) return;
    flush();
    if (emboldensOutlines()) {
        QPainterPath outlines;
        outlines.addText(point, painter->font(), QString::fromStdString(text));
        drawEmboldened(outlines);
        return;
    }
    painter->drawText(point, QString::fromStdString(text));
}

void PaintService::drawGlyphRuns(QPointF origin, const QList<QGlyphRun>& runs, qreal widthScale) {
    if (widthScale < 1) {
        flush();
        painter->save();
        painter->translate(origin);
        painter->scale(widthScale, 1);
        for (const QGlyphRun& run : runs) painter->drawGlyphRun(QPointF(0, 0), run);
        painter->restore();
        return;
    }
    if (!glyphsDrawLikeText() || emboldensOutlines()) {
        flush();
        for (const QGlyphRun& run : runs) painter->drawGlyphRun(origin, run);
        return;
    }
    // Waiting with the next words of their face: a line's words go in one run.
    for (const QGlyphRun& run : runs) {
        if (!shapedGlyphs.isEmpty() && !(run.rawFont() == shapedFont)) flush();
        shapedFont = run.rawFont();
        const QVector<quint32> indexes = run.glyphIndexes();
        const QVector<QPointF> positions = run.positions();
        for (int i = 0; i < indexes.size(); ++i) {
            shapedGlyphs.append(indexes.at(i));
            shapedPositions.append(positions.at(i) + origin);
        }
    }
}

bool PaintService::emboldensOutlines() const {
    if (outlinesEmboldened < 0) {
        // The size from which Qt 5's raster engine draws glyphs as outlines.
        constexpr qreal OutlineSize = 64;
        const QFont& font = painter->font();
        const qreal scale = std::sqrt(std::abs(painter->deviceTransform().determinant()));
        bool madeUp = false;
        if (font.weight() >= QFont::DemiBold && font.pixelSize() * scale >= OutlineSize) {
            // The face's own weight class (OS/2): a regular face asked for bold.
            const QByteArray os2 = QRawFont::fromFont(font).fontTable("OS/2");
            const int weightClass =
                os2.size() >= 6 ? (static_cast<uchar>(os2.at(4)) << 8 | static_cast<uchar>(os2.at(5))) : 0;
            madeUp = weightClass > 0 && weightClass < 600;
        }
        outlinesEmboldened = madeUp ? 1 : 0;
    }
    return outlinesEmboldened == 1;
}

void PaintService::drawEmboldened(const QPainterPath& outlines) {
    // The font engine thickens a made-up bold glyph by a 24th of its size.
    const QColor colour = painter->pen().color();
    const qreal thickening = painter->font().pixelSize() / 24.0;
    painter->fillPath(outlines, colour);
    painter->strokePath(outlines, QPen(colour, thickening, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

void PaintService::prepareGlyph(const std::string& text) {
    char32_t character = 0;
    if (!singleCharacter(text, &character)) return;
    GlyphCache& cache = glyphCache();
    // The cache lays a character out the second time it is asked for.
    if (cache.glyph(character).font == GlyphCache::DrawText) cache.glyph(character);
}

bool PaintService::glyphsDrawLikeText() const {
    // A glyph run is drawn exactly as drawText draws the character only by the
    // raster engine, untransformed or moved, with a pen.
    if (likeText < 0) {
        likeText = painter->paintEngine() != nullptr && painter->paintEngine()->type() == QPaintEngine::Raster &&
                   painter->deviceTransform().type() <= QTransform::TxTranslate &&
                   painter->pen().style() != Qt::NoPen;
    }
    return likeText == 1;
}

bool PaintService::queueGlyph(QPointF point, const std::string& text) {
    char32_t character = 0;
    if (!singleCharacter(text, &character) || !glyphsDrawLikeText()) return false;
    const GlyphCache::Glyph glyph = glyphCache().glyph(character);
    if (glyph.font == GlyphCache::DrawText) return false;
    if (glyph.font != runFont) {
        flush();
        runFont = glyph.font;
    }
    runGlyphs.append(glyph.index);
    runPositions.append(point);
    return true;
}

void PaintService::drawImage(int x, int y, int width, int height, QPixmap* pixmap) {
    flush();
    if (!pixmap) return;
    // At its own size, moved by whole pixels, a picture is blended row by row
    // as it is: with the smooth transform hint the raster engine fills its
    // place as a texture, sampled a pixel at a time, to the same pixels.
    const QTransform& device = painter->deviceTransform();
    if (QSize(width, height) == pixmap->size() && pixmap->devicePixelRatio() == 1 &&
        device.type() <= QTransform::TxTranslate && device.dx() == qRound(device.dx()) &&
        device.dy() == qRound(device.dy()) && painter->testRenderHint(QPainter::SmoothPixmapTransform)) {
        painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter->drawPixmap(QPoint(x, y), *pixmap);
        painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
        return;
    }
    painter->drawPixmap(QRect(x, y, width, height), *pixmap);
}

void PaintService::drawImagePart(int x, int y, QPixmap* pixmap, QRect source) {
    flush();
    if (pixmap) painter->drawPixmap(QPoint(x, y), *pixmap, source);
}

void PaintService::drawImage(QRect target, QRect source, QPixmap* pixmap) {
    flush();
    if (pixmap) painter->drawPixmap(target, *pixmap, source);
}

void PaintService::drawQImage(QRect target, QRect source, QImage* image) {
    flush();
    if (image) painter->drawImage(target, *image, source, Qt::AutoColor);
}

void PaintService::drawLine(int x1, int y1, int x2, int y2) {
    flush();
    if (!LineStamp::draw(painter, QLine(x1, y1, x2, y2))) painter->drawLine(x1, y1, x2, y2);
}

void PaintService::fillRectangle(int x, int y, int width, int height) {
    flush();
    painter->drawRect(QRect(x, y, width, height));
}

void PaintService::fillCircle(int x, int y, int width, int height) {
    flush();
    painter->drawEllipse(QRect(x, y, width, height));
}

void PaintService::drawRoundRect(const QRectF& rect, double xRadius, double yRadius, Qt::SizeMode mode) {
    flush();
    painter->drawRoundedRect(rect, xRadius, yRadius, mode);
}
