// Drawing of the laid-out lines: backgrounds, words, images, list markers,
// borders, table cells and the page number.
#include "reader/engine/paint/PagePaintService.h"

#include "app/foundation/paint/FallbackFont.h"
#include "app/foundation/paint/PaintService.h"
#include "app/foundation/theme/PageStyle.h"
#include "core/foundation/text/CharDirection.h"
#include "core/foundation/text/CharWidthClass.h"
#include "reader/engine/api/AbstractReadService.h"
#include "reader/engine/api/ReadAreaInterface.h"
#include "reader/engine/config/ConfigCoreService.h"
#include "reader/engine/element/TextImageElement.h"
#include "reader/engine/element/TextWordElement.h"
#include "reader/engine/layout/ElementArea.h"
#include "reader/engine/layout/Page.h"
#include "reader/engine/layout/TableRow.h"
#include "reader/engine/layout/TableUnit.h"
#include "reader/engine/layout/TextLine.h"
#include "reader/engine/layout/TextPage.h"
#include "reader/engine/paint/ListMarker.h"
#include "reader/engine/paint/ReadableColours.h"
#include "reader/engine/style/QTTextStyle.h"
#include "reader/engine/style/StyleService.h"

#include <QDebug>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>

namespace {

// The sides number a style's border widths, styles and colours. A line's blockRect holds its edges
// in the same order: left, top, right, bottom.
constexpr int Left = 0;
constexpr int Top = 1;
constexpr int Right = 2;
constexpr int Bottom = 3;

// A border style of 0 means no border to the callers. A number not listed here is drawn solid on a
// line's block, as paintBorderSide makes the pen solid before setBorderStyle gets to choose.
constexpr int DottedBorder = 2;
constexpr int DashedBorder = 3;
constexpr int SolidBorder = 4;
constexpr int DoubleBorder = 5;

QColor colourOr(const QColor* colour, const QColor& fallback) { return colour != nullptr ? *colour : fallback; }

// A mark of ambiguous width set narrow is drawn with the face it was measured with.
bool inNarrowFace(const ElementArea* area)
{
    const auto* word = area->element != nullptr && area->element->elementType() == TextElement::Word
                           ? static_cast<const TextWordElement*>(area->element)
                           : nullptr;
    // An area without an element, or one holding something other than a word, counts as not
    // narrow, so callers may ask about any area.
    return word != nullptr && !area->wide && CharWidthClass::isAmbiguousMark(word->text);
}

// Whether a paint clipped to the rows [top, bottom) may leave the line out:
// it holds words only (a picture drawn counts as wanted, a border or table
// reaches past the words) and they lie a line's height clear of the rows.
bool clearOfRows(const TextLine& line, int top, int bottom)
{
    if (line.tableRow != nullptr || line.bordered || line.areas.empty()) {
        return false;
    }
    int first = line.areas.front()->yStart;
    int last = line.areas.front()->yEnd;
    for (const ElementArea* area : line.areas) {
        if (area->element != nullptr && area->element->elementType() == TextElement::Image) {
            return false;
        }
        first = std::min(first, area->yStart);
        last = std::max(last, area->yEnd);
    }
    // Words on rows 100 to 120 give a height of 20: the line is left out if the rows start at 141
    // or later, or end at 80 or earlier. The spare height leaves room for strokes that reach
    // outside the areas.
    const int height = last - first;
    return last + height < top || first - height >= bottom;
}

void fillUnderTransparentPen(PaintService* painter, QColor colour, int x, int y, int width, int height)
{
    // The pen is still transparent on return, so whatever strokes an outline or a border
    // afterwards has to set its own.
    painter->setPen(QPen(Qt::transparent));
    painter->setFillColor(&colour);
    painter->fillRectangle(x, y, width, height);
}

}  // namespace

const PageStyle& PagePaintService::theme()
{
    // Built once and kept for the whole run, so the reference handed out stays valid when there is
    // no window or the window has no theme.
    static const PageStyle plain = [] {
        PageStyle style;
        style.textColor = style.linkColor = style.markedTextColor = QStringLiteral("#000000");
        return style;
    }();
    if (painting) {
        return *painting->theme;
    }
    ReadAreaInterface* window = service->getReadAreaInterface();
    PageStyle* current = window == nullptr ? nullptr : window->getCurrentPageStyle();
    return current != nullptr ? *current : plain;
}

void PagePaintService::beginPaint(const PaintService* on)
{
    // Kept beyond endPaint: prepareGlyphs, which runs with no window painter at hand, imitates
    // this resolution and direction. A paint begun without a painter leaves the earlier values
    // standing.
    if (on != nullptr) {
        paintedResolution = on->resolution();
        paintedDirection = on->direction();
    }
    // Has to come before theme(): while painting is set, theme() answers with the stored theme,
    // and a theme changed since the earlier paint would be missed.
    painting.reset();
    const PageStyle* current = &theme();
    painting = PaintSettings{current, config->getFontName(), StyleService::forSettings(config), config->getTextSize()};
    // The last look is compared by style and background pointers and holds a colour of the earlier
    // theme, so it must not carry over into another paint.
    lastWord.reset();
}

void PagePaintService::endPaint()
{
    painting.reset();
    // The look points at the painter and at the page's styles, which may be gone by the next
    // paint.
    lastWord.reset();
}

const ReadableColours& PagePaintService::colours()
{
    // Words ask for every character: the theme's colours are read once per theme.
    const PageStyle* current = &theme();
    // The reference returned lasts until a call under another theme puts a new object in its
    // place, so callers use it at once and do not keep it.
    if (!readable || readableTheme != current) {
        readable = std::make_unique<ReadableColours>(*current);
        readableTheme = current;
    }
    return *readable;
}

int PagePaintService::getFontSize(QTTextStyle* style)
{
    int size = 0;
    if (style != nullptr) {
        // Within a paint the converter made by beginPaint is used; outside one it is built from
        // the settings at each call, so a changed setting shows at once.
        size = painting ? painting->sizes.getValueBySizeUnit(&style->fontSize, 0)
                        : StyleService::forSettings(config).getValueBySizeUnit(&style->fontSize, 0);
    }
    if (size > 0) {
        return size;
    }
    return painting ? painting->textSize : config->getTextSize();
}

void PagePaintService::setBorderStyle(int borderStyle, QPen* pen)
{
    switch (borderStyle) {
    case DottedBorder: pen->setStyle(Qt::DotLine); break;
    case DashedBorder: pen->setStyle(Qt::DashLine); break;
    case SolidBorder: pen->setStyle(Qt::SolidLine); break;
    default: break;
    }
}

void PagePaintService::drawTextLineBackground(TextPage* side, PaintService* painter)
{
    for (TextLine* line : side->lines) {
        // The colour is dereferenced below without a null check of its own: the code counts on
        // keepsBackground to refuse a missing colour.
        if (line->style == nullptr || !colours().keepsBackground(line->style->getBackgroundColor()) ||
            !line->blockRect) {
            continue;
        }
        const std::array<int, 4>& r = *line->blockRect;
        // The block's right and bottom edges belong to it, hence the added 1: edges 10 and 109
        // make a width of 100.
        fillUnderTransparentPen(painter, *line->style->getBackgroundColor(), r[0], r[1], r[2] - r[0] + 1,
                                r[3] - r[1] + 1);
    }
}

void PagePaintService::drawTextLine(TextPage* side, std::vector<AbstractTextStressBase*>*, PaintService* painter)
{
    const int count = static_cast<int>(side->lines.size());
    // A paint of part of the window (the page numbers' band once the book is
    // numbered) draws only the lines that reach it.
    const QPainter* device = painter->getPainter();
    // The rows come in the painter's logical coordinates, like the areas' own, and are rounded
    // outwards so that a partly covered row still counts. A null rectangle stands for no clip, and
    // then each line is drawn.
    const QRect clip = device->hasClipping() ? device->clipBoundingRect().toAlignedRect() : QRect();
    for (TextLine* line : side->lines) {
        // QRect's bottom() is the last row inside, while clearOfRows wants the first one outside:
        // a clip from 700 of height 50 has bottom 749 and passes 750.
        if (clip.isNull() || !clearOfRows(*line, clip.top(), clip.bottom() + 1)) {
            drawTextLine(side, line, count, painter);
        }
    }
}

void PagePaintService::drawTextLine(TextPage*, TextLine* line, int, PaintService* painter)
{
    // A table row is drawn from its cells alone; the list marker, words and border below are for
    // ordinary lines.
    if (line->tableRow != nullptr) {
        qDebug().noquote() << "drawTextLine paintTR start";
        paintTR(line, painter);
        painter->flush();
        qDebug().noquote() << "drawTextLine paintTR end";
        return;
    }
    if (line->listStyleType >= ListMarker::Disc && !line->areas.empty()) {
        ElementArea* first = line->areas.front();
        QTTextStyle* style = first->getTextStyle();
        const int size = getFontSize(style);
        // Set before paintItem, which measures and draws a numbered marker with whatever font the
        // painter holds.
        painter->setTextStyle(size, false, false, false, false, nullptr);
        // A bullet without a colour of its own takes the theme's text colour.
        const QColor colour = colours().text(
            style == nullptr ? nullptr : style->getTextColor(), false,
            backgroundOf(first, line->style == nullptr ? nullptr : line->style->getBackgroundColor()));
        // The marker stands before where the line starts: on the right of a
        // right-to-left item, whose first characters may be a left-to-right
        // word standing left of that edge.
        const bool rightToLeft = line->rightToLeft;
        int itemStart = rightToLeft ? first->xEnd : first->xStart;
        for (const ElementArea* a : line->areas) {
            itemStart = rightToLeft ? std::max(itemStart, a->xEnd) : std::min(itemStart, a->xStart);
        }
        // The 5 pixel marker is centred on the first area's height: an area from 100 to 125 puts
        // it at 100 + (25 - 5) / 2 = 110. A marker made of text ignores this and stands on the
        // baseline.
        paintItem(line->listItemNumber, line->listStyleType, itemStart, rightToLeft,
                  first->yStart + (first->yEnd - first->yStart - 5) / 2, first->baseline, 5, 5, size, colour, painter);
    }
    const std::vector<ElementArea*>& areas = line->areas;
    for (std::size_t k = 0; k < areas.size(); ++k) {
        ElementArea* area = areas[k];
        if (area->element == nullptr) {
            continue;
        }
        if (area->element->elementType() == TextElement::Image) {
            drawImage(static_cast<TextImageElement*>(area->element), area->xStart, area->yStart, area->width,
                      area->height, painter);
        } else if (area->element->elementType() == TextElement::Word) {
            const QColor* lineColour = line->style == nullptr ? nullptr : line->style->getBackgroundColor();
            const std::size_t last = shapedWordEnd(areas, k);
            // The backgrounds of the whole run are filled before its text is drawn. The run is
            // drawn in one go and its joined letters need not keep to their own areas, so a later
            // fill would cut into them.
            for (std::size_t j = k; j <= last; ++j) {
                QTTextStyle* style = areas[j]->getTextStyle();
                const QColor* own = style == nullptr ? nullptr : style->getBackgroundColor();
                if (lineColour != nullptr && colours().keepsBackground(own) && *own != *lineColour) {
                    fillUnderTransparentPen(painter, *own, areas[j]->xStart, areas[j]->yStart,
                                            areas[j]->xEnd - areas[j]->xStart, areas[j]->yEnd - areas[j]->yStart);
                }
            }
            drawWords(areas, k, last, lineColour, painter);
            // The loop's own step then moves past the run; without this its letters would be drawn
            // again one by one.
            k = last;
        }
    }
    if (line->bordered) {
        paintBorder(line, painter);
    }
    // The line's characters are on the painter when it returns.
    painter->flush();
}

void PagePaintService::applyWordLook(ElementArea* area, const QColor* block, PaintService* painter)
{
    auto* word = static_cast<TextWordElement*>(area->element);
    WordLook look;
    look.style = area->getTextStyle();
    look.block = block;
    look.marked = area->marked;
    look.link = word->hyperlink != nullptr;
    // Within a paint a word's colour and size follow from these alone.
    const bool sameLook = painting && lastWord && lastWord->sameAs(look);
    // The colour is the costly part, so it is worked out only when the look differs from the last
    // word's. Storing the new look also clears its painter and serial, which the block below fills
    // in.
    if (!sameLook) {
        look.colour = wordColour(area, backgroundOf(area, block));
        look.size = getFontSize(area->getTextStyle());
        lastWord = look;
    }
    // The narrow face is not part of sameAs because it changes the font but not the colour or
    // size: such a mark between two like words sets the font again and reuses the colour.
    const bool narrow = inNarrowFace(area);
    // Most words follow one of the same look: while the painter holds the font
    // and pen set for it, setting them again would change nothing.
    if (!sameLook || lastWord->narrow != narrow || lastWord->on != painter ||
        lastWord->applied != painter->textStateSerial()) {
        applyTextStyle(area, lastWord->colour, lastWord->size, painter);
        lastWord->narrow = narrow;
        lastWord->on = painter;
        // Read after the style is set, so that it stands for the state this word left behind. Any
        // later change to the painter's text state gives another number, and the next word sets
        // its font and colour again.
        lastWord->applied = painter->textStateSerial();
    }
    // Outside a paint the theme and settings are read live and may change between two words, so
    // the look serves this word only.
    if (!painting) {
        lastWord.reset();
    }
}

void PagePaintService::drawWord(ElementArea* area, const QColor* block, PaintService* painter)
{
    applyWordLook(area, block, painter);
    const std::string& text = static_cast<TextWordElement*>(area->element)->text;
    if (!area->mirrored) {
        painter->drawString(QPointF(area->xStart, area->baseline), text);
        return;
    }
    // Only the first character is drawn, replaced by its mirror image, such as a closing bracket
    // for an opening one in right-to-left text. Mirrored areas are therefore expected to hold a
    // single character.
    UnicodeUtil::Ucs4Char c = ' ';
    UnicodeUtil::firstChar(c, text);
    // A character takes at most four bytes in UTF-8. No terminating zero is needed, since the
    // string is built with the length returned.
    char bytes[4];
    painter->drawString(QPointF(area->xStart, area->baseline),
                        std::string(bytes, static_cast<std::size_t>(UnicodeUtil::ucs4ToUtf8(bytes, CharDirection::mirrored(c)))));
}

std::size_t PagePaintService::shapedWordEnd(const std::vector<ElementArea*>& areas, std::size_t from)
{
    const auto shaped = [](const ElementArea* a) {
        if (a->element == nullptr || a->element->elementType() != TextElement::Word) {
            return false;
        }
        const std::string& text = static_cast<const TextWordElement*>(a->element)->text;
        // The first byte alone rules out most text cheaply, before a character is decoded. The
        // cast keeps bytes above 127 from turning negative where char is signed.
        if (text.empty() || !CharDirection::mayBeRightToLeft(static_cast<unsigned char>(text[0]))) {
            return false;
        }
        UnicodeUtil::Ucs4Char c = ' ';
        UnicodeUtil::firstChar(c, text);
        return CharDirection::shapedWithNeighbours(c);
    };
    if (!shaped(areas[from])) {
        return from;
    }
    const auto* first = static_cast<const TextWordElement*>(areas[from]->element);
    std::size_t last = from;
    // last + 1 - from is the number of letters already in the run, so it never grows past
    // MostUnits. Style, mark and link have to match the first letter's because drawWords sets one
    // font and colour for the whole run.
    while (last + 1 < areas.size() && last + 1 - from < ShapedWords::MostUnits && shaped(areas[last + 1]) &&
           areas[last + 1]->getTextStyle() == areas[from]->getTextStyle() &&
           areas[last + 1]->marked == areas[from]->marked &&
           static_cast<const TextWordElement*>(areas[last + 1]->element)->hyperlink == first->hyperlink) {
        ++last;
    }
    return last;
}

QString PagePaintService::textOf(const std::vector<ElementArea*>& areas, std::size_t from, std::size_t to)
{
    std::string text;
    for (std::size_t k = from; k <= to; ++k) {
        // The cast is unchecked: each area in the range must hold a word, as those in a run found
        // by shapedWordEnd do.
        text += static_cast<const TextWordElement*>(areas[k]->element)->text;
    }
    return QString::fromStdString(text);
}

void PagePaintService::drawWords(const std::vector<ElementArea*>& areas, std::size_t from, std::size_t to,
                                 const QColor* block, PaintService* painter)
{
    if (from == to) {
        drawWord(areas[from], block, painter);
        return;
    }
    // Comes before the shaping below, which takes the font from the painter.
    applyWordLook(areas[from], block, painter);
    int left = areas[from]->xStart;
    int right = areas[from]->xEnd;
    for (std::size_t k = from; k <= to; ++k) {
        // Areas of a right-to-left run need not stand from left to right in the list, so the room
        // is taken from the outermost edges rather than from the first and last area.
        left = std::min(left, areas[k]->xStart);
        right = std::max(right, areas[k]->xEnd);
    }
    // The word starts, as it reads, at the right of its letters' room. Their
    // widths are the regular face's, each rounded: a bold word, wider by more
    // than the rounding (half a pixel a letter), is narrowed to the room
    // rather than run into the word on its left.
    const ShapedWords::Shape& shape =
        shapedWords.shape(painter->getTextFont(), painter->getPainter()->device(), textOf(areas, from, to));
    const qreal room = right - left;
    // Four letters with 40 pixels of room may be up to 42 wide: a width of 41.5 is drawn as it is,
    // while 43 is scaled by 40 / 43 to fit exactly. Without any room the scale stays 1, which also
    // avoids a scale of nothing.
    const bool tooWide = room > 0 && shape.width > room + 0.5 * static_cast<qreal>(to - from + 1);
    const qreal scale = tooWide ? room / shape.width : 1;
    // The right edge is what stays fixed, so the left one gives way to the width. Taking the
    // ascent off the baseline gives the top of the shaped text.
    painter->drawGlyphRuns(QPointF(right - shape.width * scale, areas[from]->baseline - shape.ascent), shape.runs,
                           scale);
}

void PagePaintService::prepareGlyphs(const Page& shown)
{
    // The glyph tables are the thread's, by font, resolution and layout
    // direction: a painter like the last paint's finds those a paint uses.
    QImage scratch(1, 1, QImage::Format_ARGB32_Premultiplied);
    if (paintedResolution > 0) {
        // An inch is 0.0254 metres: 96 dots per inch become 3780 per metre. This is set before the
        // painter opens on the image, so that its fonts are resolved at that resolution.
        const int dotsPerMeter = qRound(paintedResolution / 0.0254);
        scratch.setDotsPerMeterX(dotsPerMeter);
        scratch.setDotsPerMeterY(dotsPerMeter);
    }
    QPainter device(&scratch);
    device.setLayoutDirection(paintedDirection);
    PaintService painter(&device);
    // One colour does for all words here, as nothing is drawn and glyphs are not kept by colour.
    const QColor colour(theme().textColor);
    // Both sides are dereferenced, so the page must hold a left and a right one, even if one has
    // no lines.
    for (const TextPage* side : {shown.leftPage.get(), shown.rightPage.get()}) {
        for (const TextLine* line : side->lines) {
            const std::vector<ElementArea*>& areas = line->areas;
            for (std::size_t k = 0; k < areas.size(); ++k) {
                ElementArea* area = areas[k];
                if (area->element == nullptr || area->element->elementType() != TextElement::Word) {
                    continue;
                }
                applyTextStyle(area, colour, getFontSize(area->getTextStyle()), &painter);
                // Split into runs just as drawTextLine does it; other runs would prepare shapes
                // that the paint does not ask for.
                const std::size_t last = shapedWordEnd(areas, k);
                if (last == k) {
                    painter.prepareGlyph(static_cast<TextWordElement*>(area->element)->text);
                    continue;
                }
                shapedWords.shape(painter.getTextFont(), &scratch, textOf(areas, k, last));
                k = last;
            }
        }
    }
}

QColor PagePaintService::backgroundOf(ElementArea* area, const QColor* block)
{
    const QTTextStyle* style = area->getTextStyle();
    return colours().behind(style == nullptr ? nullptr : style->getBackgroundColor(), block);
}

QColor PagePaintService::wordColour(ElementArea* area, const QColor& background)
{
    const PageStyle& t = theme();
    // A marked word takes the theme's colour as it is: the book's colour, the link colour and the
    // background have no say.
    if (area->marked) {
        return QColor(t.markedTextColor);
    }
    QTTextStyle* style = area->getTextStyle();
    const auto* word = area->element != nullptr && area->element->elementType() == TextElement::Word
                           ? static_cast<TextWordElement*>(area->element)
                           : nullptr;
    return colours().text(style == nullptr ? nullptr : style->getTextColor(),
                                   word != nullptr && word->hyperlink != nullptr, background);
}

void PagePaintService::setTextStyle(ElementArea* area, PaintService* painter)
{
    // With no block given, a word without a background of its own is coloured as if on the theme's
    // page.
    applyTextStyle(area, wordColour(area, backgroundOf(area, nullptr)), getFontSize(area->getTextStyle()), painter);
}

void PagePaintService::applyTextStyle(ElementArea* area, QColor colour, int size, PaintService* painter)
{
    QTTextStyle* style = area->getTextStyle();
    painter->setTextColor(&colour);
    static const QString narrow = FallbackFont::narrowMarks();
    // Declared out here because family may point to it until setTextStyle has been called below.
    QString settingsFamily;
    const QString* family = &narrow;
    if (!inNarrowFace(area)) {
        family = painting ? &painting->family : &(settingsFamily = config->getFontName());
    }
    painter->setTextStyle(size, style != nullptr && style->bold, style != nullptr && style->decorated,
                          style != nullptr && style->italic, false, family);
}

void PagePaintService::paintItem(int number, int type, int itemStart, bool rightToLeft, int y, int baseline, int w,
                                 int h, int fontSize, const QColor& colour, PaintService* painter)
{
    // The box keeps the same distance on either side: with itemStart 100 and a width of 5 it
    // covers 80 to 85, or 115 to 120 for a right-to-left item, 15 pixels from the text both times.
    const int x = rightToLeft ? itemStart + 20 - w : itemStart - 20;
    painter->setPen(QPen(colour, 2));
    QColor fill = colour;
    switch (type) {
    case ListMarker::Disc:
        painter->setFillColor(&fill);
        painter->fillCircle(x, y, w, h);
        return;
    case ListMarker::Circle:
        // With a transparent fill only the pen's ring shows.
        fill = Qt::transparent;
        painter->setFillColor(&fill);
        painter->fillCircle(x, y, w, h);
        return;
    case ListMarker::Square:
        painter->setFillColor(&fill);
        painter->fillRectangle(x, y, w, h);
        return;
    default: break;
    }
    painter->setTextColor(&fill);
    // Ended at the item's text, so that "10." or "XXIII." does not run into it.
    const QString text = ListMarker::text(type, number);
    const int width = QFontMetrics(painter->getTextFont()).horizontalAdvance(text);
    // With itemStart 100, a text 24 wide and a gap of 6, the text runs from 70 to 94; for a
    // right-to-left item it starts at 106.
    const int gap = ListMarker::gap(type, fontSize);
    painter->drawString(QPointF(rightToLeft ? itemStart + gap : itemStart - gap - width, baseline), text.toStdString());
}

void PagePaintService::paintBorder(TextLine* line, PaintService* painter)
{
    if (line->style == nullptr || !line->blockRect) {
        return;
    }
    // Where sides meet at a corner the later one is drawn over the earlier, so the left side ends
    // up on top.
    for (int side : {Top, Bottom, Right, Left}) {
        if (line->style->getBorderStyle(side) != 0 && line->style->borderWidths[side].value != 0) {
            paintBorderSide(side, line, painter);
        }
    }
}

void PagePaintService::paintBorderSide(int side, TextLine* line, PaintService* painter)
{
    const QTTextStyle* style = line->style;
    // The fraction is cut off: a border of 0.5 becomes 0, which Qt still draws as a line one pixel
    // wide.
    const int width = static_cast<int>(style->borderWidths[side].value);
    const int borderStyle = style->getBorderStyle(side);
    QPen pen(colourOr(style->getBorderColor(side), Qt::black));
    pen.setStyle(Qt::SolidLine);
    if (borderStyle == DoubleBorder) {
        pen.setWidth(1);
    } else {
        pen.setWidth(width);
        setBorderStyle(borderStyle, &pen);
    }
    painter->setPen(pen);
    const int left = (*line->blockRect)[0];
    const int top = (*line->blockRect)[1];
    const int right = (*line->blockRect)[2];
    const int bottom = (*line->blockRect)[3];
    // The second line of a double border lies the border width inside the first.
    const int inset = borderStyle == DoubleBorder ? width : 0;
    for (int k = 0; k < (borderStyle == DoubleBorder ? 2 : 1); ++k) {
        // A double border 3 wide has its top lines at top and top + 3, and its bottom lines at
        // bottom and bottom - 3; other styles draw one line on the edge itself.
        const int d = k * inset;
        switch (side) {
        case Top: painter->drawLine(left, top + d, right, top + d); break;
        case Bottom: painter->drawLine(left, bottom - d, right, bottom - d); break;
        case Left: painter->drawLine(left + d, top, left + d, bottom); break;
        default: painter->drawLine(right - d, top, right - d, bottom); break;
        }
    }
}

const QColor* PagePaintService::cellBackground(const TableUnit* unit)
{
    return unit->style == nullptr ? nullptr : unit->style->getBackgroundColor();
}

void PagePaintService::paintTR(TextLine* line, PaintService* painter)
{
    for (const std::unique_ptr<TableUnit>& unit : line->tableRow->units) {
        // A unit with another unit as its master is part of a merged cell, which is painted once,
        // through the master.
        if (unit->master != nullptr && unit->master != unit.get()) {
            continue;
        }
        // The cell's fill and borders go first, otherwise the fill would cover the words and
        // pictures.
        paintTableUnit(unit.get(), painter);
        for (const std::vector<ElementArea*>& cellLine : unit->cellLines) {
            for (std::size_t k = 0; k < cellLine.size(); ++k) {
                ElementArea* area = cellLine[k];
                if (area->element == nullptr) {
                    continue;
                }
                if (area->element->elementType() == TextElement::Image) {
                    drawImage(static_cast<TextImageElement*>(area->element), area->xStart, area->yStart,
                              area->xEnd - area->xStart, area->yEnd - area->yStart, painter);
                } else if (area->element->elementType() == TextElement::Word) {
                    const std::size_t last = shapedWordEnd(cellLine, k);
                    drawWords(cellLine, k, last, cellBackground(unit.get()), painter);
                    k = last;
                }
            }
        }
    }
}

void PagePaintService::paintTableUnit(TableUnit* unit, PaintService* painter)
{
    const QTTextStyle* style = unit->style;
    if (style == nullptr) {
        return;
    }
    if (colours().keepsBackground(style->getBackgroundColor())) {
        fillUnderTransparentPen(painter, *style->getBackgroundColor(), unit->x, unit->y, unit->width, unit->height);
    }
    const int x = unit->x;
    const int y = unit->y;
    // The right and bottom borders lie just past the cell's own pixels: a cell at 10 with a width
    // of 50 draws its right border at 60, where an adjoining cell has its left one.
    const int x2 = unit->x + unit->width;
    const int y2 = unit->y + unit->height;
    for (int side : {Left, Top, Right, Bottom}) {
        if (style->getBorderStyle(side) == 0 || style->borderWidths[side].value <= 0) {
            continue;
        }
        // Width and style only decide whether a cell's border is drawn: the pen is a plain solid
        // one, a single pixel wide.
        painter->setPen(QPen(colourOr(style->getBorderColor(side), Qt::black)));
        switch (side) {
        case Left: painter->drawLine(x, y, x, y2); break;
        case Top: painter->drawLine(x, y, x2, y); break;
        case Right: painter->drawLine(x2, y, x2, y2); break;
        default: painter->drawLine(x, y2, x2, y2); break;
        }
    }
}

void PagePaintService::drawPageNumber(int x, int y, int pageNumber, int totalPages, PaintService* painter)
{
    const ReadAreaConfig area = config->getCurrentReadAreaConfig();
    const int fontSize = config->getTextSize();
    QString family = config->getFontName();
    // Half the reading size, but at least 10: a text size of 30 gives 15, and one of 18 gives 10
    // rather than 9.
    painter->setTextStyle(std::max(10, fontSize / 2), false, false, false, false, &family);
    QColor colour(theme().textColor);
    painter->setTextColor(&colour);
    QString text = QString::number(pageNumber);
    // Without a known total the page's number stands alone.
    if (totalPages > 0) {
        text += QStringLiteral(" / ") + QString::number(totalPages);
    }
    // The text is lowered by a quarter of the reading size, not of its own: 7 pixels for a size of
    // 30.
    pageNumbers.draw(painter->getPainter(), text, x, area.width, y + fontSize / 4);
}
