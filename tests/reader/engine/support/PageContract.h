#pragma once

// What a laid-out page side owes the parse that cut the book into pages: the
// core's paginator decides where each page starts, the engine lays the page
// out from that start up to the next one, so every character in between must
// be on the side, and every line must end above the page's bottom. Shared by
// the page contract test and the reading benchmark, which checks every page
// of real books with the real measuring.
#include "core/foundation/model/Position.h"
#include "core/parse/host/ReadAreaConfig.h"
#include "reader/engine/api/AbstractReadService.h"
#include "reader/engine/api/TextElement.h"
#include "reader/engine/element/TextWordElement.h"
#include "reader/engine/layout/ElementArea.h"
#include "reader/engine/layout/TableRow.h"
#include "reader/engine/layout/TableUnit.h"
#include "reader/engine/layout/TextLine.h"
#include "reader/engine/layout/TextPage.h"
#include "tests/reader/engine/support/PageElements.h"

#include <algorithm>
#include <set>
#include <string>

class PageContract {
public:
    struct Side {
        int missing = 0;          // characters of the page that are not on the side
        std::string firstMissing; // "(block,paragraph,element) text" of the first of them
        int lowest = 0;           // the lowest line bottom
        int tallest = 0;          // the tallest line
        int lines = 0;
        int textLines = 0;        // lines that are no table rows
        int overrun = 0;          // characters of the next page laid out here too
        // Characters left out or taken from the next page, or lines below the bottom.
        bool broken = false;
    };

    // The facade's parse data must exist.
    PageContract(AbstractReadService& facade, const ReadAreaConfig& area) : facade(facade), area(area) {}

    // The side laid out for the page.
    Side check(const TextPage* side, const PageIndexHandle& page)
    {
        Side result;
        const std::set<qint64> placed = placedOn(side);
        forEachShownElement(&facade, page, [&](int paragraph, int element, TextElement* shown) {
            // Characters only: a picture of no known size takes no place.
            const auto* word = dynamic_cast<TextWordElement*>(shown);
            if (word != nullptr && placed.count(Position::makeStaticNumber(page.blockIndex, paragraph, element)) == 0 &&
                result.missing++ == 0) {
                result.firstMissing = "(" + std::to_string(page.blockIndex) + "," + std::to_string(paragraph) + "," +
                                      std::to_string(element) + ") " + word->text;
            }
            return true;
        });
        for (const TextLine* line : side->lines) {
            result.lowest = std::max(result.lowest, line->bottom);
            result.tallest = std::max(result.tallest, line->bottom - line->top);
            result.textLines += line->tableRow == nullptr ? 1 : 0;
        }
        result.lines = static_cast<int>(side->lines.size());
        // The side stops where the next page starts: no character of the next
        // page is laid out here too (a space dropped at the break may be).
        PageIndexHandle next = page;
        if (side->end != nullptr && facade.getParseFinishData()->getNextPage(&next)) {
            const qint64 sideEnd = side->end->position.getCurrentNumber();
            forEachShownElement(&facade, next, [&](int paragraph, int element, TextElement* shown) {
                if (Position::makeStaticNumber(next.blockIndex, paragraph, element) >= sideEnd) return false;
                result.overrun += dynamic_cast<TextWordElement*>(shown) != nullptr ? 1 : 0;
                return true;
            });
        }
        // A line taller than the page (a text size of dozens of em) cannot
        // end on it whatever the spacing.
        const bool tooTall = result.tallest > area.readHeight;
        const bool below = result.lowest > pageBottom() && !tooTall;
        result.broken = result.missing > 0 || result.overrun > 0 || below;
        return result;
    }

    int pageBottom() const { return area.hostField10 + area.readHeight; }

private:
    static std::set<qint64> placedOn(const TextPage* side)
    {
        std::set<qint64> placed;
        for (const TextLine* line : side->lines) {
            for (const ElementArea* a : line->areas) {
                placed.insert(a->position.getCurrentNumber());
            }
            if (line->tableRow != nullptr) {
                for (const auto& unit : line->tableRow->units) {
                    for (const auto& cellLine : unit->cellLines) {
                        for (const ElementArea* a : cellLine) {
                            placed.insert(a->position.getCurrentNumber());
                        }
                    }
                }
            }
        }
        return placed;
    }

    AbstractReadService& facade;
    ReadAreaConfig area;
};
