/*
 * Finds the laid-out area that stands for a book position, comparing positions by their packed
 * numbers. The constructor copies both ends, so the caller's objects are not needed afterwards.
 * The lookup settles positions before and after the page first, then goes line by line, and it
 * relies on lines and areas standing in ascending position order.
 */
#include "reader/engine/stress/AbstractTextStress.h"

#include "reader/engine/layout/ElementArea.h"
#include "reader/engine/layout/TextLine.h"

#include <QtGlobal>

AbstractTextStress::AbstractTextStress(const Position* start, const Position* end)
{
    this->start.setPosition(start);
    this->end.setPosition(end);
}

ElementArea* AbstractTextStress::position(std::vector<TextLine*>* lines, const Position* p)
{
    if (lines == nullptr || lines->empty()) {
        return nullptr;
    }
    const qint64 n = p->getCurrentNumber();
    const std::vector<ElementArea*>& firstAreas = lines->front()->areas;
    if (!firstAreas.empty() && n < firstAreas.front()->position.getCurrentNumber()) {
        return firstAreas.front();
    }
    const std::vector<ElementArea*>& lastAreas = lines->back()->areas;
    if (!lastAreas.empty() && lastAreas.back()->position.getCurrentNumber() < n) {
        return nullptr;
    }
    for (TextLine* line : *lines) {
        const std::vector<ElementArea*>& areas = line->areas;
        // An empty line has no last area to compare, and a line ending before n cannot hold it.
        if (areas.empty() || areas.back()->position.getCurrentNumber() < n) {
            continue;
        }
        std::size_t from = 0;
        std::size_t to = areas.size();
        // Long lines: halve the search at the middle area first.
        if (areas.size() >= 5) {
            const std::size_t middle = areas.size() / 2;
            const qint64 m = areas[middle]->position.getCurrentNumber();
            if (m == n) {
                return areas[middle];
            }
            // With 7 areas the middle is 3: a larger n is sought in areas 3 to 6, a smaller one in
            // 0 to 2.
            if (m < n) {
                from = middle;
            } else {
                to = middle;
            }
        }
        for (std::size_t i = from; i < to; ++i) {
            if (areas[i]->position.getCurrentNumber() == n) {
                return areas[i];
            }
        }
    }
    return nullptr;
}
