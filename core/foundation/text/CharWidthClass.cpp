#include "core/foundation/text/CharWidthClass.h"

#include "core/foundation/text/Hyphenation.h"

#include <algorithm>
#include <iterator>

namespace {

struct Range {
    UnicodeUtil::Ucs4Char first;
    UnicodeUtil::Ucs4Char last;
};

// East Asian width W and F in the Basic Multilingual Plane from U+0800 on,
// in order.
const Range WideRanges[] = {
    {0x1100, 0x115F}, {0x231A, 0x231B}, {0x2329, 0x232A}, {0x23E9, 0x23EC}, {0x23F0, 0x23F0}, {0x23F3, 0x23F3},
    {0x25FD, 0x25FE}, {0x2614, 0x2615}, {0x2648, 0x2653}, {0x267F, 0x267F}, {0x2693, 0x2693}, {0x26A1, 0x26A1},
    {0x26AA, 0x26AB}, {0x26BD, 0x26BE}, {0x26C4, 0x26C5}, {0x26CE, 0x26CE}, {0x26D4, 0x26D4}, {0x26EA, 0x26EA},
    {0x26F2, 0x26F3}, {0x26F5, 0x26F5}, {0x26FA, 0x26FA}, {0x26FD, 0x26FD}, {0x2705, 0x2705}, {0x270A, 0x270B},
    {0x2728, 0x2728}, {0x274C, 0x274C}, {0x274E, 0x274E}, {0x2753, 0x2755}, {0x2757, 0x2757}, {0x2795, 0x2797},
    {0x27B0, 0x27B0}, {0x27BF, 0x27BF}, {0x2B1B, 0x2B1C}, {0x2B50, 0x2B50}, {0x2B55, 0x2B55}, {0x2E80, 0x303E},
    {0x3041, 0x33FF}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF}, {0xA000, 0xA4CF}, {0xA960, 0xA97F}, {0xAC00, 0xD7A3},
    {0xF900, 0xFAFF}, {0xFE10, 0xFE19}, {0xFE30, 0xFE6F}, {0xFF00, 0xFF60}, {0xFFE0, 0xFFE6},
};

// Punctuation and symbols of ambiguous East Asian width from U+0800 on (the
// wide ones above excepted), in order: quotes, dashes, daggers, the
// ellipsis, primes, reference marks, letterlike symbols, number forms,
// arrows, mathematical operators, enclosed numbers, box drawing, shapes and
// miscellaneous symbols, private use, the replacement character.
const Range AmbiguousRanges[] = {
    {0x2010, 0x2010}, {0x2013, 0x2016}, {0x2018, 0x2019}, {0x201C, 0x201D}, {0x2020, 0x2022}, {0x2024, 0x2027},
    {0x2030, 0x2030}, {0x2032, 0x2033}, {0x2035, 0x2035}, {0x203B, 0x203B}, {0x203E, 0x203E}, {0x20AC, 0x20AC},
    {0x2103, 0x2103}, {0x2105, 0x2105}, {0x2109, 0x2109}, {0x2113, 0x2113}, {0x2116, 0x2116}, {0x2121, 0x2122},
    {0x2126, 0x2126}, {0x212B, 0x212B}, {0x2153, 0x2154}, {0x215B, 0x215E}, {0x2160, 0x216B}, {0x2170, 0x2179},
    {0x2189, 0x2189}, {0x2190, 0x2199}, {0x21B8, 0x21B9}, {0x21D2, 0x21D2}, {0x21D4, 0x21D4}, {0x21E7, 0x21E7},
    {0x2200, 0x22FF}, {0x2312, 0x2312}, {0x2460, 0x24E9}, {0x24EB, 0x254B}, {0x2550, 0x2573}, {0x2580, 0x258F},
    {0x2592, 0x2595}, {0x25A0, 0x25FC}, {0x2605, 0x2606}, {0x2609, 0x2609}, {0x260E, 0x260F}, {0x261C, 0x261C},
    {0x261E, 0x261E}, {0x2640, 0x2640}, {0x2642, 0x2642}, {0x2660, 0x266F}, {0x269E, 0x269F}, {0x26BF, 0x26BF},
    {0x26C6, 0x26E1}, {0x26E3, 0x26E3}, {0x26E8, 0x26FF}, {0x273D, 0x273D}, {0x2776, 0x277F}, {0x2B56, 0x2B59},
    {0x3248, 0x324F}, {0xE000, 0xF8FF}, {0xFFFD, 0xFFFD},
};

template <std::size_t N>
bool within(const Range (&ranges)[N], UnicodeUtil::Ucs4Char c)
{
    const auto found = std::upper_bound(std::begin(ranges), std::end(ranges), c,
                                        [](UnicodeUtil::Ucs4Char value, const Range& r) { return value < r.first; });
    return found != std::begin(ranges) && c <= std::prev(found)->last;
}

bool isSpaceLike(UnicodeUtil::Ucs4Char c)
{
    return c == ' ' || c == 0xA0 || c == '\r' || c == '\n' || c == '\t';
}

}  // namespace

CharWidthClass::Width CharWidthClass::eastAsianWidth(UnicodeUtil::Ucs4Char c)
{
    if (c < 0x800) {
        // One and two UTF-8 bytes: Latin, Greek, Cyrillic and the rest, measured.
        return Narrow;
    }
    if (within(WideRanges, c)) {
        return Wide;
    }
    return within(AmbiguousRanges, c) ? Ambiguous : Narrow;
}

bool CharWidthClass::isAmbiguousMark(const std::string& utf8)
{
    UnicodeUtil::Ucs4Char c = 0;
    return !utf8.empty() && UnicodeUtil::firstChar(c, utf8) == static_cast<int>(utf8.size()) &&
           eastAsianWidth(c) == Ambiguous;
}

bool CharWidthClass::isCjkLanguage(const std::string& language)
{
    const std::string code = Hyphenation::languageCode(language);
    return code == "zh" || code == "ja" || code == "ko" || code == "yue" || code == "wuu" || code == "cmn";
}

CharWidthClass::Strong CharWidthClass::strongOf(UnicodeUtil::Ucs4Char c)
{
    if (isSpaceLike(c)) {
        return NoText;
    }
    switch (eastAsianWidth(c)) {
    case Wide:
        return WideText;
    case Ambiguous:
        return NoText;
    default:
        return NarrowText;
    }
}

bool CharWidthClass::isWide(UnicodeUtil::Ucs4Char c, const Context& before, const std::string& language,
                            Strong strongAfter)
{
    switch (eastAsianWidth(c)) {
    case Wide:
        return true;
    case Narrow:
        return false;
    case Ambiguous:
        break;
    }
    if (before.strong != NoText) {
        return before.strong == WideText;
    }
    if (!language.empty()) {
        return isCjkLanguage(language);
    }
    // Nothing tells: the text after it, else a cell as in the CJK books
    // that name no language.
    return strongAfter != NarrowText;
}

CharWidthClass::Context CharWidthClass::after(const Context& before, UnicodeUtil::Ucs4Char c)
{
    const Strong strong = strongOf(c);
    if (strong != NoText) {
        return Context{strong, 0};
    }
    if (before.strong == NoText || before.since + 1 >= Reach) {
        return Context{};
    }
    return Context{before.strong, before.since + 1};
}
