#pragma once

#include "reader/engine/layout/AbstractTextStressBase.h"

#include <QColor>
#include <QRect>

#include <vector>

class PageStyle;
class PaintService;
class PictureCache;
class QPoint;
class Stress;
class TextPage;

// Draws the marks listed on a shown page side: highlights, underlines, wave
// lines, translations, position marks, search hits, the live selection, note
// marks and bookmark icons. Remembers where it drew each note mark until the
// next paint, so a click can find the mark's stress.
//
// Colours: a mark's Stress::background is the decimal index of its colour in
// the theme's highlightColors (0 when not a number or out of range); the live
// selection paints in the colour the window passed in
// (TextSelection::getTextSelectionColour), the palette being only its fallback.
class StressPainter {
public:
    using Rectangle = AbstractTextStressBase::Rectangle;

    struct NoteMark {
        Stress* stress;
        QRect rect;  // edges included
    };

    // The pictures (note marks, bookmark icons) are kept in the cache given.
    explicit StressPainter(PictureCache* pictures);

    // Forgets the note marks of the last paint.
    void beginPaint() { noteMarks.clear(); }

    // Every mark of the list on the page whose left edge is x.
    void paintHighlightData(PaintService* painter, TextPage* page, int x,
                            const std::vector<AbstractTextStressBase*>& stresses, const PageStyle& theme,
                            int lineSpace);
    // The rectangles of one mark, with the colours already set.
    void drawStress(const std::vector<Rectangle>& rectangles, Stress* stress, PaintService* painter,
                    const PageStyle& theme, int lineSpace);

    // The stress whose note mark, as last drawn, holds the point; or null.
    Stress* findStressFromIconPoint(const QPoint& point) const;
    const std::vector<NoteMark>& getNoteMarks() const { return noteMarks; }

    // The palette entry of the mark's background index.
    static QColor paletteColour(const Stress& stress, const PageStyle& theme);

private:
    void drawWaveLine(const Rectangle& r, PaintService* painter);
    void drawTranslation(const Rectangle& r, Stress* stress, PaintService* painter, const PageStyle& theme);
    void drawNoteMark(const Rectangle& r, Stress* stress, PaintService* painter, const PageStyle& theme);
    void drawBookmark(int x, PaintService* painter, const PageStyle& theme);

    PictureCache* pictures;
    std::vector<NoteMark> noteMarks;
};
