#include "reader/engine/layout/TextPageService.h"

#include "reader/engine/element/TextWordElement.h"
#include "reader/engine/layout/ElementArea.h"
#include "reader/engine/layout/TextDirection.h"
#include "reader/engine/layout/TextLine.h"
#include "reader/engine/paragraph/TextParagraphService.h"
#include "reader/engine/style/QTTextStyle.h"

#include <cstdlib>
#include <vector>

namespace {

constexpr int AlignRight = 2;
constexpr int AlignCenter = 3;

void shift(TextLine* line, int d)
{
    for (ElementArea* a : line->areas) {
        a->xStart += d;
        a->xEnd += d;
    }
}

}  // namespace

void TextPageService::handleAlignment(TextLine* line)
{
    if (line->areas.empty() || line->style == nullptr) {
        return;
    }
    const int W = area.readWidth;
    const int alignment = line->style->alignment;
    if (alignment == AlignCenter) {
        ElementArea* only = line->areas.size() == 1 ? line->areas.front() : nullptr;
        if (only != nullptr && only->element != nullptr && only->element->elementType() == TextElement::Image) {
            const int w = only->xEnd - only->xStart;
            only->xStart = area.sideMargin + (W - w) / 2;
            only->xEnd = only->xStart + w;
            return;
        }
        const int d = W - line->areas.back()->xEnd;
        if (d < -1 || d > 1) {
            shift(line, d / 2);
        }
    } else if (alignment == AlignRight) {
        shift(line, W - line->areas.back()->xEnd);
    }
}

void TextPageService::handleWordSpace(TextLine* line)
{
    if (line->areas.size() < 2) {
        return;
    }
    int right = 0;
    if (line->style != nullptr) {
        const int s = getAttributeValue(&line->style->fontSize, area.fontSize);
        right = getAttributeValue(&line->style->paddingRight, s) + getAttributeValue(&line->style->marginRight, s);
    }
    int slack = area.readWidth - right - line->areas.back()->xEnd;
    const std::vector<ElementArea*>& areas = line->areas;
    const auto isSpace = [](const ElementArea* a) {
        return a->element != nullptr && a->element->elementType() == TextElement::Word && !a->wide &&
               static_cast<TextWordElement*>(a->element)->text == " ";
    };
    // Overhanging characters are never made room for by narrowing spaces
    // below the font's own: only the word space after a wide character that
    // another character follows gives way, at most all of it.
    const bool narrowing = slack < 0;
    const auto stretchesAfter = [&](std::size_t at) {
        return areas[at]->wide && (!narrowing || (at + 1 < areas.size() && !isSpace(areas[at + 1])));
    };
    // The gaps counted are the ones the loop below widens before the line's
    // last character, so that character ends right at the row's edge.
    int gaps = 0;
    for (std::size_t at = 0; at < areas.size(); ++at) {
        gaps += isSpace(areas[at]) && !narrowing ? 1 : 0;
        gaps += at + 1 < areas.size() && stretchesAfter(at) ? 1 : 0;
    }
    if (narrowing) {
        slack = std::max(slack, -area.wordSpace * gaps);
    }
    if (gaps <= 0 || slack == 0) {
        return;
    }
    const int per = slack / gaps;
    const int rem = slack % gaps;
    const int r = std::abs(rem);
    int given = 0;
    int passed = 0;
    for (std::size_t at = 0; at < areas.size(); ++at) {
        ElementArea* a = areas[at];
        if (isSpace(a) && !narrowing) {
            given = std::min(given + 1, r);
            ++passed;
        }
        const int d = passed * per + (rem < 0 ? -given : given);
        a->xStart += d;
        a->xEnd += d;
        if (stretchesAfter(at)) {
            given = std::min(given + 1, r);
            ++passed;
        }
    }
}

void TextPageService::handleDirection(TextLine* line)
{
    if (line->areas.empty() || line->paragraph == nullptr) {
        return;
    }
    const int alignment = line->style != nullptr ? line->style->alignment : 0;
    // A right-to-left line starts at the column's right edge: its indent and
    // its block's start insets (a list item's room for its marker) go there
    // too, as a browser sets them. One set right or centred keeps its place.
    line->rightToLeft = line->paragraph->rightToLeft();
    TextDirection::reorder(line->areas, line->rightToLeft, 0, area.readWidth,
                           alignment == AlignRight || alignment == AlignCenter,
                           line->paragraph->kindAfter(line->areas.back()->position.getElementIndex()));
}
