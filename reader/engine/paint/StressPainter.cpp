/*
 * Draws the marks of a page: filled bars, underlines, waves, translations, note icons and
 * bookmarks, chosen by the stored type number. paintHighlightData sets the fill and pen, gets the
 * rectangles from the item and hands them to drawStress, which draws with that painter state. A
 * rectangle holds left, top, right and bottom at indexes 0 to 3. Each note icon drawn is also
 * recorded in noteMarks with its stress pointer, which findStressFromIconPoint returns, so the
 * stress must live as long as points are looked up.
 */
#include "reader/engine/paint/StressPainter.h"

#include "app/foundation/paint/PaintService.h"
#include "app/foundation/theme/PageStyle.h"
#include "core/foundation/model/Position.h"
#include "reader/engine/api/Stress.h"
#include "reader/engine/api/StressType.h"
#include "reader/engine/layout/ElementArea.h"
#include "reader/engine/layout/TextLine.h"
#include "reader/engine/layout/TextPage.h"
#include "reader/engine/paint/PictureCache.h"
#include "reader/engine/stress/TextSelection.h"

#include <QDebug>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace {

// Kinds 4, 7 and 8 have no name any more but may still be stored; they
// paint as highlights.
bool isFilled(int type)
{
    switch (type) {
    case StressHighlight:
    case 4:
    case StressHighlightNote:
    case StressTranslation:
    case 7:
    case 8:
    case StressSearchHit: return true;
    // A number accepted neither here nor by isLined, bookmarks aside, leaves fill and pen alone
    // and draws nothing.
    default: return false;
    }
}

bool isLined(int type)
{
    return type == StressUnderline || type == StressWaveLine || type == StressUnderlineNote ||
           type == StressWaveLineNote;
}

bool hasNoteMark(int type)
{
    return type == StressHighlightNote || type == StressUnderlineNote || type == StressWaveLineNote;
}

// Whether the stress's first character is on the page. A stress that began
// on an earlier page counts from the page's first area for drawing its
// rectangles, but a bookmark belongs to the page it starts on alone.
bool startsOn(AbstractTextStressBase* item, TextPage* page)
{
    const qint64 start = item->getStartPosition()->getCurrentNumber();
    const ElementArea* first = nullptr;
    const ElementArea* last = nullptr;
    for (const TextLine* line : page->lines) {
        if (!line->areas.empty()) {
            // first is set once and last moves on with each line that has areas, so both are null
            // or neither is.
            first = first != nullptr ? first : line->areas.front();
            last = line->areas.back();
        }
    }
    // Both ends count: a page from 120 to 480 has the bookmarks at 120 and 480 but not at 119. A
    // page without areas has none.
    return first != nullptr && first->position.getCurrentNumber() <= start &&
           start <= last->position.getCurrentNumber();
}

}  // namespace

StressPainter::StressPainter(PictureCache* pictures) : pictures(pictures) {}

QColor StressPainter::paletteColour(const Stress& stress, const PageStyle& theme)
{
    if (theme.highlightColors.empty()) {
        return QColor(Qt::black);
    }
    bool ok = false;
    const int index = QString::fromStdString(stress.background).toInt(&ok);
    // Of four colours, "2" picks the third, while "4", "-1" and "red" fall back to the first.
    const bool inside = ok && index >= 0 && index < static_cast<int>(theme.highlightColors.size());
    return QColor(theme.highlightColors[inside ? index : 0]);
}

void StressPainter::paintHighlightData(PaintService* painter, TextPage* page, int x,
                                       const std::vector<AbstractTextStressBase*>& stresses, const PageStyle& theme,
                                       int lineSpace)
{
    for (AbstractTextStressBase* item : stresses) {
        Stress* stress = item->getStress();
        if (stress == nullptr) {
            continue;
        }
        const int type = stress->stressType;
        if (type == StressBookmark) {
            if (startsOn(item, page)) {
                drawBookmark(x, painter, theme);
            }
            // A bookmark has no rectangles to draw, so it leaves before any colour is set.
            continue;
        }
        if (isFilled(type) || isLined(type)) {
            QColor colour = paletteColour(*stress, theme);
            auto* selection = dynamic_cast<TextSelection*>(item);
            // A selection's own colour replaces the palette's only if Qt can parse it.
            if (selection != nullptr && QColor::isValidColor(selection->getTextSelectionColour())) {
                colour = QColor(selection->getTextSelectionColour());
            }
            QColor fill = colour;
            // Out of 255, so what lies beneath shows through; the pen of a lined type keeps the
            // opaque colour.
            fill.setAlpha(isFilled(type) ? 180 : 130);
            painter->setFillColor(&fill);
            painter->setPen(isFilled(type) ? QPen(Qt::transparent) : QPen(colour, 2));
        }
        const std::vector<Rectangle> rectangles = item->makeRectangle(&page->lines);
        if (!rectangles.empty()) {
            drawStress(rectangles, stress, painter, theme, lineSpace);
        }
    }
}

void StressPainter::drawStress(const std::vector<Rectangle>& rectangles, Stress* stress, PaintService* painter,
                               const PageStyle& theme, int lineSpace)
{
    const int type = stress->stressType;
    for (const Rectangle& r : rectangles) {
        if (isFilled(type)) {
            // The division comes first and drops the remainder: a lineSpace of 10 raises the top
            // by 6, not 6.67. From top 100 and bottom 120 the bar starts at 94 and is 27 high, as
            // both edges are included.
            const int top = r[1] - 2 * (lineSpace / 3);
            painter->fillRectangle(r[0], top, r[2] - r[0] + 1, r[3] - top + 1);
            if (type == StressTranslation) {
                drawTranslation(r, stress, painter, theme);
            }
        } else if (type == StressUnderline || type == StressUnderlineNote) {
            painter->drawLine(r[0], r[3] + 2, r[2], r[3] + 2);
        } else if (type == StressWaveLine || type == StressWaveLineNote) {
            drawWaveLine(r, painter);
        }
    }
    // Outside the loop, so a note over several lines gets one icon, at its first rectangle.
    if (hasNoteMark(type) && !rectangles.empty()) {
        drawNoteMark(rectangles.front(), stress, painter, theme);
    }
}

void StressPainter::drawWaveLine(const Rectangle& r, PaintService* painter)
{
    QPainter* p = painter->getPainter();
    // Saved so that antialiasing and the empty brush do not reach later drawing; the pen set by
    // paintHighlightData still applies.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setBrush(Qt::NoBrush);
    const int y = r[3];
    QPainterPath path;
    // Each arch is 14 wide and starts 15 after the last: from left 0 they run 0 to 14, then 15 to
    // 29. A rectangle 5 wide or less gets none, and the last arch may end up to 8 past the right
    // edge.
    for (int x = r[0] + 5; x < r[2]; x += 15) {
        path.moveTo(x - 5, y);
        path.cubicTo(x, y + 7, x + 5, y + 7, x + 9, y);
    }
    p->drawPath(path);
    p->restore();
}

void StressPainter::drawTranslation(const Rectangle& r, Stress* stress, PaintService* painter, const PageStyle& theme)
{
    QColor colour(theme.isEInk ? theme.textColor : QStringLiteral("#B22222"));
    painter->setTextColor(&colour);
    painter->setTextStyle(11, true, false, false, false, nullptr);
    QFont small = painter->getTextFont();
    // Changes a copy used only to measure the descent; the painter's font stays as set above. With
    // a descent of 2 and a top of 100 the baseline is at 94.
    small.setPixelSize(8);
    small.setBold(false);
    const int descent = QFontMetrics(small).descent();
    painter->drawString(QPointF(r[0], r[1] - 4 - descent), stress->commentcontent);
}

void StressPainter::drawNoteMark(const Rectangle& r, Stress* stress, PaintService* painter, const PageStyle& theme)
{
    QPixmap mark = pictures->get(theme.noteMarkImage, QSize(10, 10), false, [&theme] {
        QPixmap loaded(theme.noteMarkImage);
        if (loaded.isNull()) {
            qDebug().noquote() << "noteIdIcon pixmap.isNull() ";
        }
        return loaded;
    });
    // QRect includes both corner points, so this is 10 by 10 like the image: left 50 and top 100
    // give 45 to 54 across and 91 to 100 down.
    const QRect rect(QPoint(r[0] - 5, r[1] - 9), QPoint(r[0] + 4, r[1]));
    painter->drawImage(rect.x(), rect.y(), 10, 10, &mark);
    noteMarks.push_back({stress, rect});
}

void StressPainter::drawBookmark(int x, PaintService* painter, const PageStyle& theme)
{
    const QString name = theme.isEInk ? QStringLiteral(":/reader/reader/bookmark_add_1.png")
                                      : QStringLiteral(":/reader/reader/bookmark_selected.png");
    // A third of the picture's own size; the cache keeps the scaled copy.
    QPixmap icon = pictures->get(name + QStringLiteral("#third"), QSize(), false, [&name] {
        const QPixmap loaded(name);
        // A picture of 48 by 48 becomes 16 by 16; one that fails to load is returned null and the
        // check below skips it.
        return loaded.isNull() ? loaded
                               : loaded.scaled(loaded.size() / 3, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    });
    if (!icon.isNull()) {
        painter->drawImage(x + 5, -7, icon.width(), icon.height(), &icon);
    }
}

Stress* StressPainter::findStressFromIconPoint(const QPoint& point) const
{
    // Marks are tried in the order drawn, so where two icons overlap the earlier one is found.
    for (const NoteMark& mark : noteMarks) {
        if (mark.rect.contains(point)) {
            return mark.stress;
        }
    }
    return nullptr;
}
