#include "reader/engine/layout/TextDirection.h"

#include "reader/engine/api/TextElement.h"
#include "reader/engine/element/TextWordElement.h"
#include "reader/engine/layout/ElementArea.h"

#include <algorithm>
#include <climits>
#include <string>
#include <string_view>

namespace {

// Moves areas [from, to] to the mirror image of their places between left and
// right.
void mirror(std::vector<ElementArea*>& areas, std::size_t from, std::size_t to, int left, int right)
{
    for (std::size_t k = from; k <= to; ++k) {
        ElementArea* a = areas[k];
        const int width = a->xEnd - a->xStart;
        a->xStart = left + right - a->xEnd;
        a->xEnd = a->xStart + width;
    }
}

// Mirrors each maximal run of areas at level least or above within the room it
// takes.
void mirrorRuns(std::vector<ElementArea*>& areas, const std::vector<int>& levels, int least)
{
    for (std::size_t k = 0; k < areas.size();) {
        if (levels[k] < least) {
            ++k;
            continue;
        }
        std::size_t end = k;
        int left = INT_MAX;
        int right = INT_MIN;
        for (; end < areas.size() && levels[end] >= least; ++end) {
            left = std::min(left, areas[end]->xStart);
            right = std::max(right, areas[end]->xEnd);
        }
        mirror(areas, k, end - 1, left, right);
        k = end;
    }
}

bool isSpace(const ElementArea* area)
{
    return area->element != nullptr && area->element->elementType() == TextElement::Word &&
           static_cast<const TextWordElement*>(area->element)->text == " ";
}

// A number's separator: a point, comma, colon, slash, plus or minus sign.
bool joinsDigits(const ElementArea* area)
{
    if (area->element == nullptr || area->element->elementType() != TextElement::Word) {
        return false;
    }
    const std::string& text = static_cast<const TextWordElement*>(area->element)->text;
    return text.size() == 1 && std::string_view(".,:/+-").find(text[0]) != std::string_view::npos;
}

}  // namespace

CharDirection::Kind TextDirection::kindOf(const ElementArea* area)
{
    if (area->element == nullptr || area->element->elementType() != TextElement::Word) {
        return CharDirection::Neutral;
    }
    UnicodeUtil::Ucs4Char c = ' ';
    UnicodeUtil::firstChar(c, static_cast<const TextWordElement*>(area->element)->text);
    return CharDirection::kindOf(c);
}

std::vector<int> TextDirection::levels(const std::vector<ElementArea*>& areas, bool rightToLeft,
                                      CharDirection::Kind next)
{
    const std::size_t n = areas.size();
    const int paragraph = rightToLeft ? 1 : 0;
    // The direction a neutral takes from a neighbour: numbers count as
    // right-to-left unless Latin text comes before them.
    const CharDirection::Kind edge = rightToLeft ? CharDirection::Right : CharDirection::Left;
    std::vector<CharDirection::Kind> kinds(n);
    for (std::size_t k = 0; k < n; ++k) {
        kinds[k] = kindOf(areas[k]);
    }
    std::vector<int> level(n, paragraph);
    // Digits after Latin text count as Latin text for the neutrals around
    // them ("arm64 and"), as the algorithm's weak types have it.
    std::vector<bool> afterLeft(n, false);
    CharDirection::Kind strong = edge;
    for (std::size_t k = 0; k < n; ++k) {
        switch (kinds[k]) {
        case CharDirection::Left:
            level[k] = rightToLeft ? 2 : 0;
            strong = CharDirection::Left;
            break;
        case CharDirection::Right:
            level[k] = 1;
            strong = CharDirection::Right;
            break;
        case CharDirection::Number:
            // Digits read left to right, also within right-to-left text.
            level[k] = rightToLeft || strong == CharDirection::Right ? 2 : 0;
            afterLeft[k] = strong == CharDirection::Left;
            break;
        case CharDirection::Neutral:
            break;
        }
    }
    // A single separator between digits reads with them ("9.3.1", "1,000",
    // "12:30"), as the algorithm's weak types have it.
    for (std::size_t k = 1; k + 1 < n; ++k) {
        if (kinds[k] == CharDirection::Neutral && kinds[k - 1] == CharDirection::Number &&
            kinds[k + 1] == CharDirection::Number && joinsDigits(areas[k])) {
            kinds[k] = CharDirection::Number;
            level[k] = level[k - 1];
            afterLeft[k] = afterLeft[k - 1];
        }
    }
    const auto direction = [&](std::size_t k) {
        return kinds[k] == CharDirection::Left || afterLeft[k] ? CharDirection::Left : CharDirection::Right;
    };
    // Where the paragraph goes on after the line; digits there read with the
    // line's last Latin text as digits on it do.
    const CharDirection::Kind following = next == CharDirection::Neutral ? edge
                                          : next == CharDirection::Number
                                              ? (strong == CharDirection::Left ? CharDirection::Left
                                                                               : CharDirection::Right)
                                              : next;
    for (std::size_t k = 0; k < n;) {
        if (kinds[k] != CharDirection::Neutral) {
            ++k;
            continue;
        }
        std::size_t end = k;
        while (end < n && kinds[end] == CharDirection::Neutral) {
            ++end;
        }
        const CharDirection::Kind before = k == 0 ? edge : direction(k - 1);
        const CharDirection::Kind after = end == n ? following : direction(end);
        const int resolved = before != after ? paragraph : before == CharDirection::Right ? 1 : (rightToLeft ? 2 : 0);
        std::fill(level.begin() + static_cast<std::ptrdiff_t>(k), level.begin() + static_cast<std::ptrdiff_t>(end),
                  resolved);
        k = end;
    }
    // Spaces that end the line take the paragraph's direction.
    for (std::size_t k = n; k > 0 && isSpace(areas[k - 1]); --k) {
        level[k - 1] = paragraph;
    }
    return level;
}

void TextDirection::reorder(std::vector<ElementArea*>& areas, bool rightToLeft, int left, int right,
                            bool inPlace, CharDirection::Kind next)
{
    const auto rightToLeftLetter = [](const ElementArea* a) {
        if (a->element == nullptr || a->element->elementType() != TextElement::Word) {
            return false;
        }
        const std::string& text = static_cast<const TextWordElement*>(a->element)->text;
        return !text.empty() && CharDirection::mayBeRightToLeft(static_cast<unsigned char>(text[0])) &&
               kindOf(a) == CharDirection::Right;
    };
    if (areas.empty() || (!rightToLeft && std::none_of(areas.begin(), areas.end(), rightToLeftLetter))) {
        return;
    }
    const std::vector<int> level = levels(areas, rightToLeft, next);
    // A bracket at a right-to-left level faces the other way.
    for (std::size_t k = 0; k < areas.size(); ++k) {
        ElementArea* a = areas[k];
        if (level[k] % 2 == 1 && a->element != nullptr && a->element->elementType() == TextElement::Word) {
            UnicodeUtil::Ucs4Char c = ' ';
            UnicodeUtil::firstChar(c, static_cast<const TextWordElement*>(a->element)->text);
            a->mirrored = CharDirection::mirrored(c) != c;
        }
    }
    if (rightToLeft) {
        if (inPlace) {
            left = INT_MAX;
            right = INT_MIN;
            for (const ElementArea* a : areas) {
                left = std::min(left, a->xStart);
                right = std::max(right, a->xEnd);
            }
        }
        mirror(areas, 0, areas.size() - 1, left, right);
    } else {
        mirrorRuns(areas, level, 1);
    }
    mirrorRuns(areas, level, 2);
}
