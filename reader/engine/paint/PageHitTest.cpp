/*
 * Searches the shown page's lines and areas in stored order and returns pointers into them, so a
 * result must not be used after the page's areas are freed. Points are matched by coordinates,
 * stress ends by exact position number.
 */
#include "reader/engine/paint/PageHitTest.h"

#include "core/parse/host/ReadAreaConfig.h"
#include "reader/engine/api/Stress.h"
#include "reader/engine/layout/ElementArea.h"
#include "reader/engine/layout/Page.h"
#include "reader/engine/layout/TextLine.h"
#include "reader/engine/layout/TextPage.h"

ElementArea* PageHitTest::findElementFromPoint(Page* page, bool exact, const QPoint& point, const ReadAreaConfig& config)
{
    TextPage* side = point.x() > config.width ? page->rightPage.get() : page->leftPage.get();
    const int halfLine = config.lineSpace / 2;
    const int x = point.x();
    for (TextLine* line : side->lines) {
        // With a line space of 10, a line from 100 to 120 takes y from 95 to 125. Where bands
        // meet, the earlier line is tried first.
        if (line->areas.empty() || point.y() < line->top - halfLine || point.y() > line->bottom + halfLine) {
            continue;
        }
        // Past the line's end: on the right of a line that reads left to
        // right, on the left of one that reads right to left.
        const ElementArea* first = line->areas.front();
        ElementArea* last = line->areas.back();
        // The direction is read from the order of the areas; a line with one area counts as left
        // to right.
        const bool toTheRight = last->xStart >= first->xStart;
        if (!exact && (toTheRight ? x >= last->xStart : x <= last->xEnd)) {
            return last;
        }
        for (ElementArea* area : line->areas) {
            // Both bounds are exclusive: with a word space of 4, an area from 50 to 70 takes x
            // from 47 to 73.
            if (area->xStart - config.wordSpace < x && x < area->xEnd + config.wordSpace) {
                return area;
            }
        }
    }
    return nullptr;
}

ElementArea* PageHitTest::findElementArea(const std::vector<TextLine*>& lines, qint64 number)
{
    for (TextLine* line : lines) {
        for (ElementArea* area : line->areas) {
            if (area->position.getCurrentNumber() == number) {
                return area;
            }
        }
    }
    return nullptr;
}

QPair<ElementArea*, ElementArea*> PageHitTest::findElementForBothEnd(Page* page, const Stress* stress)
{
    // The right page is searched only when the left one has no area with that number.
    auto onEither = [page](qint64 number) {
        ElementArea* area = findElementArea(page->leftPage->lines, number);
        return area != nullptr ? area : findElementArea(page->rightPage->lines, number);
    };
    return {onEither(stress->textStart->getCurrentNumber()), onEither(stress->textEnd->getCurrentNumber())};
}
