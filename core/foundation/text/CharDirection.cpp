#include "core/foundation/text/CharDirection.h"

#include <utility>

namespace {

bool rightToLeftScript(UnicodeUtil::Ucs4Char c)
{
    // Hebrew, Arabic, Syriac, Thaana, NKo, Samaritan, Mandaic and Arabic's
    // supplements and presentation forms; the right-to-left historic scripts
    // past U+FFFF.
    return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFE) ||
           (c >= 0x10800 && c <= 0x10FFF) || (c >= 0x1E800 && c <= 0x1EFFF);
}

bool digit(UnicodeUtil::Ucs4Char c)
{
    return (c >= '0' && c <= '9') || (c >= 0x0660 && c <= 0x0669) || (c >= 0x06F0 && c <= 0x06F9);
}

}  // namespace

CharDirection::Kind CharDirection::kindOf(UnicodeUtil::Ucs4Char c)
{
    if (digit(c)) {
        return Number;
    }
    if (rightToLeftScript(c)) {
        return Right;
    }
    const bool neutral = (c < 0x80 && !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) ||
                         (c >= 0x80 && c <= 0xBF) || c == 0xD7 || c == 0xF7 || (c >= 0x2000 && c <= 0x2BFF) ||
                         (c >= 0x3000 && c <= 0x303F) || (c >= 0xFE10 && c <= 0xFE6F) ||
                         (c >= 0xFF01 && c <= 0xFF0F) || c == UnicodeUtil::ReplacementChar;
    return neutral ? Neutral : Left;
}

bool CharDirection::shapedWithNeighbours(UnicodeUtil::Ucs4Char c)
{
    // Not their digits and punctuation; a joiner or non-joiner within a
    // word (a Persian plural's) takes part in its shaping.
    return (rightToLeftScript(c) || c == 0x200C || c == 0x200D) && !digit(c) && UnicodeUtil::isWordLetter(c);
}

UnicodeUtil::Ucs4Char CharDirection::mirrored(UnicodeUtil::Ucs4Char c)
{
    static const std::pair<UnicodeUtil::Ucs4Char, UnicodeUtil::Ucs4Char> pairs[] = {
        {'(', ')'},       {'<', '>'},       {'[', ']'},       {'{', '}'},       {0xAB, 0xBB},     {0x2039, 0x203A},
        {0x2045, 0x2046}, {0x207D, 0x207E}, {0x208D, 0x208E}, {0x2264, 0x2265}, {0x3008, 0x3009}, {0x300A, 0x300B},
    };
    for (const auto& [open, close] : pairs) {
        if (c == open) {
            return close;
        }
        if (c == close) {
            return open;
        }
    }
    return c;
}
