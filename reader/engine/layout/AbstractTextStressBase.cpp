/*
 * Relates a stress, given by its start and end position, to the lines of a laid-out page. All
 * comparisons use the positions' packed numbers, and both ends belong to the stress. The subclass
 * supplies the positions; from them come the test whether a page is touched, the colouring of
 * letters and the rectangles to paint.
 */
#include "reader/engine/layout/AbstractTextStressBase.h"

#include "core/foundation/model/Position.h"
#include "reader/engine/api/Stress.h"
#include "reader/engine/api/StressType.h"
#include "reader/engine/layout/ElementArea.h"
#include "reader/engine/layout/TextLine.h"

#include <QtGlobal>

#include <algorithm>

namespace {

qint64 numberOf(const ElementArea* area) { return area->position.getCurrentNumber(); }

}  // namespace

bool AbstractTextStressBase::intersects(Position* from, Position* to)
{
    Position* start = getStartPosition();
    Position* end = getEndPosition();
    if (isEmpty() || start == nullptr || end == nullptr) {
        return false;
    }
    const qint64 f = from->getCurrentNumber();
    const qint64 t = to->getCurrentNumber();
    const qint64 s = start->getCurrentNumber();
    const qint64 e = end->getCurrentNumber();
    // The page includes f but not t. For a page from 100 to 200, a stress from 50 to 100 touches
    // it through its end, one from 200 to 250 does not, and one from 50 to 200 is caught by the
    // last case, with both ends outside.
    return (f <= s && s < t) || (f <= e && e < t) || (s < f && e >= t);
}

bool AbstractTextStressBase::marksLetters()
{
    const Stress* stress = getStress();
    return stress != nullptr && (stress->stressType == StressHighlight || stress->stressType == StressHighlightNote);
}

void AbstractTextStressBase::markStress(std::vector<TextLine*>* lines)
{
    Position* start = getStartPosition();
    Position* end = getEndPosition();
    if (start == nullptr || end == nullptr || lines == nullptr || !marksLetters()) {
        return;
    }
    // By range, not from the start's area on: a highlight begun on an earlier
    // page colours its letters on this one too.
    const qint64 s = start->getCurrentNumber();
    const qint64 e = end->getCurrentNumber();
    for (TextLine* line : *lines) {
        const std::vector<ElementArea*>& areas = line->areas;
        // Lines are taken to run in rising order: those wholly before the start are skipped, and
        // the first one wholly past the end finishes the loop.
        if (areas.empty() || numberOf(areas.back()) < s) {
            continue;
        }
        if (numberOf(areas.front()) > e) {
            break;
        }
        for (ElementArea* area : areas) {
            const qint64 n = numberOf(area);
            if (s <= n && n <= e) {
                area->marked = true;
            }
        }
    }
}

std::vector<AbstractTextStressBase::Rectangle> AbstractTextStressBase::makeRectangle(std::vector<TextLine*>* lines)
{
    std::vector<Rectangle> rectangles;
    Position* start = getStartPosition();
    Position* end = getEndPosition();
    if (start == nullptr || end == nullptr || lines == nullptr) {
        return rectangles;
    }
    const qint64 s = start->getCurrentNumber();
    const qint64 e = end->getCurrentNumber();

    // Where the stress begins on the page. On the first line that holds
    // areas, an area past the start means the stress began on an earlier
    // page (empty lines above it do not change that).
    std::size_t lineIndex = 0;
    std::size_t first = 0;
    bool found = false;
    bool firstWithAreas = true;
    for (; lineIndex < lines->size() && !found; ++lineIndex) {
        const std::vector<ElementArea*>& areas = (*lines)[lineIndex]->areas;
        if (areas.empty()) {
            continue;
        }
        const bool pageTop = firstWithAreas;
        firstWithAreas = false;
        if (numberOf(areas.back()) < s) {
            continue;
        }
        for (std::size_t i = 0; i < areas.size(); ++i) {
            const qint64 n = numberOf(areas[i]);
            // Beyond the page's very first area, only an exact match of the number counts as the
            // start.
            if ((pageTop && i == 0 && n > s) || n == s) {
                first = i;
                found = true;
                break;
            }
        }
        if (found) {
            // Leaves before the loop's increment, so lineIndex still names the line that first
            // belongs to.
            break;
        }
    }
    if (!found) {
        return rectangles;
    }

    // Only the starting line begins at first; the step resets a to 0 for the lines after it.
    for (std::size_t a = first; lineIndex < lines->size(); ++lineIndex, a = 0) {
        const TextLine* line = (*lines)[lineIndex];
        const std::vector<ElementArea*>& areas = line->areas;
        if (areas.empty()) {
            continue;
        }
        // The room the line's areas from p to q take: right-to-left text puts
        // the first of them on the right.
        auto span = [&](std::size_t p, std::size_t q) {
            int left = areas[p]->xStart;
            int right = areas[q]->xEnd;
            for (std::size_t k = p; k <= q; ++k) {
                left = std::min(left, areas[k]->xStart);
                right = std::max(right, areas[k]->xEnd);
            }
            // xEnd and textBottom lie one past the last pixel, while a Rectangle includes its
            // edges: an area from 10 to 50 gives 10 to 49.
            rectangles.push_back({left, line->textTop, right - 1, line->textBottom - 1});
        };
        // The end lies beyond this line, so everything from a onwards is covered.
        if (numberOf(areas.back()) < e) {
            span(a, areas.size() - 1);
            continue;
        }
        for (std::size_t i = a; i < areas.size(); ++i) {
            if (numberOf(areas[i]) == e) {
                span(a, i);
                return rectangles;
            }
        }
    }
    return rectangles;
}
