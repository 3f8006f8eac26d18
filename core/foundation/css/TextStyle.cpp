/*
 * Turns CSS value texts into keyword codes, lengths and colours, merges finished styles into one
 * another, and converts lengths to pixels. The value parsers are static and work on one text at a
 * time; the merging methods then fill only what a style leaves unset, so the style merged first
 * wins. Keywords treat the code 0 as unset, while lengths live in unitStyles, where a key may be
 * missing or hold -1. Memory for styles comes from a pool owned by each thread, and the colour
 * table is built once and shared.
 */
#include "core/foundation/css/TextStyle.h"

#include "core/foundation/text/StringService.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Lengths come from book files, so every conversion saturates instead of
// overflowing an int or a float.
int truncToInt(double value)
{
    // NaN fails both range tests below and would reach the cast, which is undefined for it.
    if (std::isnan(value)) {
        return 0;
    }
    // The limits are tested before the cast because converting an out-of-range double to int is
    // undefined. In range the fraction is dropped towards zero: 75.6 gives 75 and -3.7 gives -3.
    if (value >= static_cast<double>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    if (value <= static_cast<double>(std::numeric_limits<int>::min())) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(value);
}

// Rounds to single precision, clamped to plus or minus 1e30, since converting a double beyond the
// float range is undefined. The rounding can change a later truncation, as the centimetre case of
// getValueBySizeUnit shows.
float toSingle(double value)
{
    constexpr double limit = 1e30;
    if (std::isnan(value)) {
        return 0.0f;
    }
    return static_cast<float>(value > limit ? limit : (value < -limit ? -limit : value));
}

// Looks a keyword up in a small table; the empty text and unknown words give
// the fallback.
template <typename Value, std::size_t N>
Value keywordValue(const std::string& text, const std::pair<const char*, Value> (&table)[N], Value fallback)
{
    // The comparison is exact and the first match wins, so a word listed twice would use its
    // earlier entry.
    for (const auto& entry : table) {
        if (text == entry.first) {
            return entry.second;
        }
    }
    return fallback;
}

// For tables whose codes start at 1, or where 0 is itself a sensible default, as PIXEL is in
// toUnit.
template <std::size_t N>
int keywordCode(const std::string& text, const std::pair<const char*, int> (&table)[N])
{
    return keywordValue(text, table, 0);
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The memory of styles a thread dropped, kept for the styles it makes next.
class StylePool {
public:
    // Room for every kept block up front: giving one back never allocates.
    StylePool() { blocks.reserve(Kept); }
    // A copy would hold the same blocks, and both destructors would free them.
    StylePool(const StylePool&) = delete;
    StylePool& operator=(const StylePool&) = delete;
    ~StylePool();

    void* take(std::size_t size)
    {
        // A class derived from TextStyle may ask for another size; that request bypasses the pool,
        // whose blocks all have exactly the size of a TextStyle.
        if (size != sizeof(TextStyle) || blocks.empty()) {
            return ::operator new(size);
        }
        // The block given back last is reused first, as it is the likeliest to be still in the
        // processor's cache.
        void* block = blocks.back();
        blocks.pop_back();
        return block;
    }
    void give(void* memory, std::size_t size);

private:
    // Enough for the deepest style stacks of real books. None under the
    // address sanitizer, which must see every style freed.
#if defined(__SANITIZE_ADDRESS__)
    static constexpr std::size_t Kept = 0;
#else
    static constexpr std::size_t Kept = 64;
#endif
    std::vector<void*> blocks;
};

// Trivial, so a style dropped after the thread's pool is gone (statics at exit)
// still finds out.
thread_local bool poolGone = false;
// One pool per thread needs no lock. A style may be dropped on another thread than the one that
// made it: its block then joins the dropping thread's pool, which works because every block comes
// from the global operator new.
thread_local StylePool pool;

StylePool::~StylePool()
{
    // From here on operator new and operator delete of TextStyle go straight to the heap on this
    // thread instead of touching the dead vector.
    poolGone = true;
    for (void* block : blocks) {
        ::operator delete(block);
    }
}

void StylePool::give(void* memory, std::size_t size)
{
    // Blocks of another size must not enter the pool, because take hands out any kept block
    // without looking at it. A full pool frees the block, which bounds what a thread holds on to.
    if (size != sizeof(TextStyle) || blocks.size() >= Kept) {
        ::operator delete(memory);
        return;
    }
    // The size test above keeps this within the capacity reserved by the constructor, so it cannot
    // throw inside a delete.
    blocks.push_back(memory);
}

} // namespace

// Built on first use (the first colour name a style sheet gives), not before
// main: the program's start never needs it.
const std::map<std::string, std::string>& TextStyle::colorNameMap()
{
    // The language makes this initialisation run once even when several threads arrive together;
    // afterwards the table is only read, so it needs no lock.
    static const std::map<std::string, std::string> table = initColorName();
    return table;
}

// The first call on a thread constructs its pool. The flag is tested first, since the pool must
// not be touched after its destructor has run.
void* TextStyle::operator new(std::size_t size)
{
    return poolGone ? ::operator new(size) : pool.take(size);
}

// Takes the size so that the pool can tell a plain TextStyle from a block of another size. Both
// branches accept memory from either branch of operator new, as all of it comes from the global
// heap.
void TextStyle::operator delete(void* memory, std::size_t size)
{
    if (poolGone) {
        ::operator delete(memory);
    } else {
        pool.give(memory, size);
    }
}

TextStyle::TextStyle()
{
    // Counted once per construction, whether the memory is new or pooled. The difference to
    // xgIndex is the number of live styles.
    gzIndex.increment();
}

TextStyle::~TextStyle()
{
    xgIndex.increment();
}

// Fills the gaps of this style from other and never replaces a keyword or text already set, so the
// stronger style has to be merged first. With ownElement, other describes the same element;
// without it, other is an enclosing one. The list item number, colspan and rowspan are left out in
// both cases.
void TextStyle::inheritKeywords(const TextStyle* other, bool ownElement)
{
    const auto code = [](int& mine, int theirs) {
        if (mine == 0) {
            mine = theirs;
        }
    };
    // Most texts are empty on both sides: no assignment then.
    const auto text = [](std::string& mine, const std::string& theirs) {
        if (mine.empty() && !theirs.empty()) {
            mine = theirs;
        }
    };
    code(textAlignment, other->textAlignment);
    code(verticalAlign, other->verticalAlign);
    code(fontStyle, other->fontStyle);
    code(fontWeight, other->fontWeight);
    code(textDecoration, other->textDecoration);
    code(whiteSpace, other->whiteSpace);
    code(direction, other->direction);
    code(borderLeftStyle, other->borderLeftStyle);
    code(borderTopStyle, other->borderTopStyle);
    code(borderRightStyle, other->borderRightStyle);
    code(borderBottomStyle, other->borderBottomStyle);
    text(color, other->color);
    text(backgrondColor, other->backgrondColor);
    text(backgroundImage, other->backgroundImage);
    text(language, other->language);
    text(borderLeftColor, other->borderLeftColor);
    text(borderTopColor, other->borderTopColor);
    text(borderRightColor, other->borderRightColor);
    text(borderBottomColor, other->borderBottomColor);
    // Display must not come from an enclosing element: it describes that element's own box. The
    // list style type is held back here in the same way.
    if (ownElement && listStyleType == 0) {
        listStyleType = other->listStyleType;
    }
    if (ownElement && display == 0) {
        display = other->display;
    }

    // A font size that is missing, unset or 0 comes from other, even an unset one.
    const Unit missing = ownElement ? Unit(0.0, PIXEL) : Unit();
    // After this line the style has a font size entry in every case, though its value may still be
    // 0 or -1. A style with no entry and an other without one ends with 0 px from copyStyle and
    // with the unset unit from combineStyle.
    Unit& fontSize = unitStyles.emplace(FONT_SIZE, missing).first->second;
    const Unit* theirs = other->getUnit(FONT_SIZE);
    // Value and unit are taken together: 0 px here and 1.5 EM_100 in other give 1.5 EM_100.
    if (fontSize.value <= 0.0 && theirs != nullptr) {
        fontSize = *theirs;
    }
}

// Replaces everything, set or not, unlike the merging methods. The fields are listed by hand, so a
// new member of TextStyle has to be added here or copies will silently lack it.
void TextStyle::assign(const TextStyle& other)
{
    unitStyles = other.unitStyles;
    color = other.color;
    backgrondColor = other.backgrondColor;
    backgroundImage = other.backgroundImage;
    language = other.language;
    textAlignment = other.textAlignment;
    verticalAlign = other.verticalAlign;
    textDecoration = other.textDecoration;
    fontStyle = other.fontStyle;
    fontWeight = other.fontWeight;
    listStyleType = other.listStyleType;
    listItemNumber = other.listItemNumber;
    display = other.display;
    whiteSpace = other.whiteSpace;
    direction = other.direction;
    colspan = other.colspan;
    rowspan = other.rowspan;
    borderLeftStyle = other.borderLeftStyle;
    borderTopStyle = other.borderTopStyle;
    borderRightStyle = other.borderRightStyle;
    borderBottomStyle = other.borderBottomStyle;
    borderLeftColor = other.borderLeftColor;
    borderTopColor = other.borderTopColor;
    borderRightColor = other.borderRightColor;
    borderBottomColor = other.borderBottomColor;
}

// A null other, such as an element without an enclosing style, leaves this style unchanged.
void TextStyle::combineStyle(const TextStyle* other)
{
    if (other != nullptr) {
        inheritKeywords(other, false);
    }
}

void TextStyle::copyStyle(const TextStyle* other)
{
    if (other != nullptr) {
        inheritKeywords(other, true);
    }
}

void TextStyle::combineUnitStyle(const TextStyle* other)
{
    if (other == nullptr) {
        return;
    }
    using Units = decltype(unitStyles);
    // Width and height are masked out because CSS does not inherit them: they describe the box of
    // the element that declares them. The mask is computed once.
    static const std::uint32_t inherited = Units::AllKeys & ~Units::maskOf(WIDTH) & ~Units::maskOf(HEIGHT);
    // The test lets a declared 0 through but stops the unset -1 and the -100 that stands for
    // "auto".
    unitStyles.fillFrom(other->unitStyles, inherited, [](const Unit& unit) { return unit.value >= 0.0; });
}

void TextStyle::copyUnitStyle(const TextStyle* other)
{
    if (other == nullptr) {
        return;
    }
    using Units = decltype(unitStyles);
    // Stricter than combineUnitStyle: a 0 in other is not taken either. All keys take part.
    unitStyles.fillFrom(other->unitStyles, Units::AllKeys, [](const Unit& unit) { return unit.value > 0.0; });
}

// A non-null result does not mean the length is set, because the entry can hold -1. The pointer
// leads into this style and must not outlive it.
const TextStyle::Unit* TextStyle::getUnit(Style key) const
{
    auto found = unitStyles.find(key);
    return found == unitStyles.end() ? nullptr : &found->second;
}

std::string TextStyle::toString() const
{
    // Indexed by the textAlignment code, so the order must follow getTextAlignment: 3 is "center".
    // The range test below guards the table against other codes, as the field is public.
    static const char* const alignments[] = {
        " |  ALIGN_UNDEFINED = ", " | ALIGN_LEFT | ",   " | ALIGN_RIGHT | ",
        " | ALIGN_CENTER | ",     " | ALIGN_JUSTIFY | ", " | ALIGN_LINESTART | ",
    };
    std::string text;
    if (textAlignment >= 0 && textAlignment <= 5) {
        text += alignments[textAlignment];
    }
    auto addColour = [&text](const char* label, const std::string& value) {
        if (!value.empty()) {
            text += label;
            text += value;
            text += "   ";
        }
    };
    addColour(" | color : ", color);
    addColour(" | backgrondColor : ", backgrondColor);
    addColour(" | backgroundImage : ", backgroundImage);
    for (const auto& [key, unit] : unitStyles) {
        // Stops at HEIGHT, so the four border widths do not appear. Values are written without
        // their unit.
        if (key >= FirstStyle && key <= HEIGHT) {
            text += " | ";
            text += getStyleName(key);
            text += " = ";
            text += StringService::doubleToString(unit.value);
        }
    }
    return text;
}

// Every case ends in a saturating conversion, so huge values give the int limits. Em, rem, ex, ch
// and percent are all relative to the fontSize passed in; only em and pt look at the step.
int TextStyle::getValueBySizeUnit(double value, SizeUnit unit, int fontSize, float step, int baseFontSize)
{
    // Both step rules divide by the truncated step; below 1 they are skipped.
    const int divisor = truncToInt(step);
    switch (unit) {
    // Negative values pass through, so the -100 that marks "auto" is still recognisable in the
    // result.
    case PIXEL:
        return truncToInt(value);
    case POINT: {
        // The point value is shifted by how far the base font size lies from 10: 12 pt with a base
        // of 16 gives 18. The wide type leaves room for the remainder added below, which could
        // exceed an int.
        const long long r = truncToInt(value + (static_cast<double>(baseFontSize) - 10.0));
        if (divisor >= 1) {
            return truncToInt(static_cast<double>(r + r % divisor));
        }
        return static_cast<int>(r);
    }
    case EM_100: {
        // The product is truncated and then raised to the next multiple of a whole step. With a
        // font size of 20, 1.5 em gives 30; a step of 4 leaves the remainder 2, so 30 + (4 - 2) =
        // 32.
        const int v = truncToInt(static_cast<double>(fontSize) * value);
        if (divisor >= 1) {
            const int g = v % divisor;
            if (g != 0) {
                return truncToInt(static_cast<float>(v) + (step - static_cast<float>(g)));
            }
        }
        return v;
    }
    case REM_100:
        return truncToInt(static_cast<double>(fontSize) * value);
    // Both units count as half the font size.
    case EX_100:
    case CH:
        return truncToInt(static_cast<double>(fontSize) * value * 0.5);
    case PERCENT:
        // 50 percent of a font size of 20 gives 10.
        return truncToInt(static_cast<float>(fontSize) * toSingle(value / 100.0));
    case INCH:
        return truncToInt(toSingle(value * 96.0));
    // Rounding to single precision before truncating matters: 10 cm is 377.99999 in double
    // precision and would truncate to 377, but as a float it becomes 378. The absolute units below
    // follow the CSS ratio of 96 pixels to the inch.
    case CM:
        return truncToInt(toSingle(value * 37.79999923706055));
    case MM:
        return truncToInt(toSingle(value * 3.7799999713897705));
    case Q:
        return truncToInt(toSingle(value * 0.9449999928474426));
    case PC:
        return truncToInt(toSingle(value * 16.0));
    // Covers UNDEFINED, so an unset length measures 0 pixels.
    default:
        return 0;
    }
}

std::string TextStyle::getSizeUnit(SizeUnit unit)
{
    static const char* const names[] = {
        "UNDEFINED", "PIXEL", "POINT", "EM_100", "REM_100", "EX_100", "PERCENT",
        "_IN",       "CM",    "MM",    "Q",      "PC",      "CH",
    };
    // UNDEFINED is -1, hence the shift by one. The table must keep the order of the SizeUnit enum.
    const int index = static_cast<int>(unit) + 1;
    return index >= 0 && index <= 12 ? names[index] : std::string();
}

std::string TextStyle::getStyleName(Style style)
{
    static const char* const names[] = {
        "PADDING",         "PADDING_LEFT",      "PADDING_TOP",         "PADDING_RIGHT",
        "PADDING_BOTTOM",  "MARGIN",            "MARGIN_LEFT",         "MARGIN_TOP",
        "MARGIN_RIGHT",    "MARGIN_BOTTOM",     "FONT_SIZE",           "TEXT_INDENT",
        "LINE_HEIGHT",     "WIDTH",             "HEIGHT",              "BORDER_LEFT_WIDTH",
        "BORDER_TOP_WIDTH", "BORDER_RIGHT_WIDTH", "BORDER_BOTTOM_WIDTH",
    };
    // The table starts at PADDING and must follow the Style enum without gaps: FONT_SIZE, 110,
    // reads entry 10.
    const int index = static_cast<int>(style) - FirstStyle;
    return index >= 0 && index <= LastStyle - FirstStyle ? names[index] : std::string();
}

// Splits the text into a leading run of digits and points and a unit: "12pt" gives 12 and POINT. A
// text that starts with neither a digit nor a point has the value 0.
TextStyle::Unit TextStyle::parserValue(const std::string& text)
{
    std::string stripped = text;
    StringService::stripWhiteSpaces(stripped);
    if (stripped.empty()) {
        return Unit();
    }
    std::size_t prefixLength = 0;
    bool hasPoint = false;
    while (prefixLength < stripped.size() && (isDigit(stripped[prefixLength]) || stripped[prefixLength] == '.')) {
        hasPoint = hasPoint || stripped[prefixLength] == '.';
        ++prefixLength;
    }

    // The prefix is read in the "C" convention up to its second '.'.
    double value = 0.0;
    const char* first = stripped.data();
    const char* last = first + prefixLength;
    // A missing number or a lone point stays 0 without being parsed.
    if (prefixLength > 0 && !(prefixLength == 1 && hasPoint)) {
        // Independent of the program's locale, so the point is the decimal separator everywhere.
        // The fixed format takes no exponent.
        const std::from_chars_result result = std::from_chars(first, last, value, std::chars_format::fixed);
        if (result.ec == std::errc::result_out_of_range) {
            // Hundreds of digits: too large before the point, too small after it.
            value = isDigit(stripped[0]) && stripped[0] != '0' ? std::numeric_limits<double>::max() : 0.0;
        } else if (result.ec != std::errc()) {
            // Reached by a run such as "..", which holds no number.
            value = 0.0;
        }
    }

    SizeUnit unit = toUnit(stripped.substr(prefixLength));
    // A number with a point and no unit is a multiplier: "0.8" becomes 0.8 EM_100, while "12"
    // stays 12 px. The texts of getFontSize depend on this, which is why "medium" is "1.0" and not
    // "1".
    if (unit == PIXEL && hasPoint) {
        unit = EM_100;
    }
    return Unit(value, unit);
}

TextStyle::SizeUnit TextStyle::toUnit(const std::string& text)
{
    static const std::pair<const char*, int> units[] = {
        {"px", PIXEL}, {"pt", POINT}, {"em", EM_100}, {"rem", REM_100}, {"ex", EX_100}, {"%", PERCENT},
        {"in", INCH},  {"cm", CM},    {"mm", MM},     {"q", Q},         {"pc", PC},     {"ch", CH},
    };
    std::string stripped = text;
    StringService::stripWhiteSpaces(stripped);
    // The fallback code 0 is PIXEL, so a missing or unknown unit counts as px.
    return static_cast<SizeUnit>(keywordCode(stripped, units));
}

int TextStyle::getTextAlignment(const std::string& text)
{
    // The codes are also the indexes of the alignment labels in toString.
    static const std::pair<const char*, int> codes[] = {{"left", 1}, {"right", 2}, {"center", 3}, {"justify", 4}};
    return keywordCode(text, codes);
}

int TextStyle::getTextDecoration(const std::string& text)
{
    static const std::pair<const char*, int> codes[] = {{"underline", 1}, {"overline", 2}, {"line-through", 3}};
    return keywordCode(text, codes);
}

int TextStyle::getVerticalAlign(const std::string& text)
{
    static const std::pair<const char*, int> codes[] = {{"sub", 2}, {"super", 3}, {"middle", 6}};
    return keywordCode(text, codes);
}

int TextStyle::getFontStyle(const std::string& text)
{
    static const std::pair<const char*, int> codes[] = {{"italic", 1}, {"oblique", 2}, {"inherit", 3}};
    return keywordCode(text, codes);
}

int TextStyle::getFontWeight(const std::string& text)
{
    static const std::pair<const char*, int> codes[] = {{"bold", 1}, {"bolder", 2}, {"lighter", 3}, {"inherit", 4}};
    // A numeric weight of 600 and up (semibold to black) is bold.
    if (!text.empty() && text.size() <= 4 && std::all_of(text.begin(), text.end(), isDigit)) {
        return std::stoi(text) >= 600 ? 1 : 0;
    }
    return keywordCode(text, codes);
}

int TextStyle::getBorderStyle(const std::string& text)
{
    // Words outside the table, "none" among them, give 0, the same code as a border style that was
    // never declared.
    static const std::pair<const char*, int> codes[] = {
        {"dotted", 2}, {"dashed", 3}, {"solid", 4}, {"double", 5},
        {"groove", 6}, {"ridge", 7},  {"inset", 8}, {"inherit", 10},
    };
    return keywordCode(text, codes);
}

int TextStyle::getListStyleType(const std::string& text)
{
    // Here "none" has a code of its own, so copyStyle sees it as set and does not replace it.
    static const std::pair<const char*, int> codes[] = {
        {"none", 1},          {"disc", 2},         {"circle", 3},          {"square", 4},
        {"decimal", 5},       {"decimal-leading-zero", 6}, {"lower-roman", 7}, {"upper-roman", 8},
        {"lower-alpha", 9},   {"upper-alpha", 10}, {"lower-greek", 11},    {"lower-latin", 12},
        {"upper-latin", 13},  {"hebrew", 14},      {"armenian", 15},       {"georgian", 16},
        {"cjk-ideographic", 17}, {"hiragana", 18}, {"katakana", 19},       {"hiragana-iroha", 20},
        {"katakana-iroha", 21},
    };
    return keywordCode(text, codes);
}

// The empty text also gives DisplayShown, so call this only for a declared display; otherwise
// copyStyle would find the field set and keep it.
int TextStyle::getDisplay(const std::string& text) { return text == "none" ? DisplayNone : DisplayShown; }

int TextStyle::getWhiteSpace(const std::string& text)
{
    // The order carries meaning: keepsLineBreaks tests for 3 and above, so a new code must fall on
    // the right side of that limit. As "normal" is 1 and not 0, it stops an enclosing "pre" from
    // being inherited.
    static const std::pair<const char*, int> codes[] = {{"normal", 1},   {"nowrap", 2},   {"pre", 3},
                                                        {"pre-wrap", 4}, {"pre-line", 5}, {"break-spaces", 6}};
    return keywordCode(text, codes);
}

int TextStyle::getDirection(const std::string& text)
{
    // Left to right has a code above 0 so that it can override an enclosing right-to-left element.
    static const std::pair<const char*, int> codes[] = {{"ltr", DirectionLeftToRight}, {"rtl", DirectionRightToLeft}};
    return keywordCode(text, codes);
}

int TextStyle::getDirAttribute(const char* text)
{
    if (text == nullptr) {
        return 0;
    }
    // HTML compares this attribute's value without regard to case, while getDirection matches
    // exactly. Only ASCII letters are lowered, so the locale plays no part: "RTL" becomes "rtl"
    // and gives 2.
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    // "auto" is handled here and not in getDirection because the CSS property has no such value.
    return lower == "auto" ? DirectionFromText : getDirection(lower);
}

// The result is a text for parserValue, which reads it as a multiple of the font size. A length
// such as "12pt" also gives "1.0", so the caller has to tell lengths from keywords first.
std::string TextStyle::getFontSize(const std::string& text)
{
    static const std::pair<const char*, const char*> sizes[] = {
        {"xx-small", "0.6"}, {"x-small", "0.7"}, {"small", "0.8"},    {"medium", "1.0"},
        {"large", "1.2"},    {"x-large", "1.3"}, {"xx-large", "1.4"},
    };
    return keywordValue<const char*>(text, sizes, "1.0");
}

// The lookup is exact: "red" gives "#ff0000", but "Red" comes back unchanged, as do "#123456" and
// the empty text.
std::string TextStyle::loadColorValue(const std::string& text)
{
    const std::map<std::string, std::string>& table = colorNameMap();
    auto found = table.find(text);
    return found == table.end() ? text : found->second;
}

// Builds a new map on each call; lookups should go through colorNameMap, which keeps one. Keys
// have to be in the exact spelling that loadColorValue is given, and of two equal keys the first
// would stay.
std::map<std::string, std::string> TextStyle::initColorName()
{
    // The CSS 3 names without the "grey" spellings and lightgray, plus three
    // older names; mediumpurple and palevioletred keep their older values.
    return {
        {"aliceblue", "#f0f8ff"},
        {"antiquewhite", "#faebd7"},
        {"aqua", "#00ffff"},
        {"aquamarine", "#7fffd4"},
        {"azure", "#f0ffff"},
        {"beige", "#f5f5dc"},
        {"bisque", "#ffe4c4"},
        {"black", "#000000"},
        {"blanchedalmond", "#ffebcd"},
        {"blue", "#0000ff"},
        {"blueviolet", "#8a2be2"},
        {"brown", "#a52a2a"},
        {"burlywood", "#deb887"},
        {"cadetblue", "#5f9ea0"},
        {"chartreuse", "#7fff00"},
        {"chocolate", "#d2691e"},
        {"coral", "#ff7f50"},
        {"cornflowerblue", "#6495ed"},
        {"cornsilk", "#fff8dc"},
        {"crimson", "#dc143c"},
        {"cyan", "#00ffff"},
        {"darkblue", "#00008b"},
        {"darkcyan", "#008b8b"},
        {"darkgoldenrod", "#b8860b"},
        {"darkgray", "#a9a9a9"},
        {"darkgreen", "#006400"},
        {"darkkhaki", "#bdb76b"},
        {"darkmagenta", "#8b008b"},
        {"darkolivegreen", "#556b2f"},
        {"darkorange", "#ff8c00"},
        {"darkorchid", "#9932cc"},
        {"darkred", "#8b0000"},
        {"darksalmon", "#e9967a"},
        {"darkseagreen", "#8fbc8f"},
        {"darkslateblue", "#483d8b"},
        {"darkslategray", "#2f4f4f"},
        {"darkturquoise", "#00ced1"},
        {"darkviolet", "#9400d3"},
        {"deeppink", "#ff1493"},
        {"deepskyblue", "#00bfff"},
        {"dimgray", "#696969"},
        {"dodgerblue", "#1e90ff"},
        {"feldspar", "#d19275"},
        {"firebrick", "#b22222"},
        {"floralwhite", "#fffaf0"},
        {"forestgreen", "#228b22"},
        {"fuchsia", "#ff00ff"},
        {"gainsboro", "#dcdcdc"},
        {"ghostwhite", "#f8f8ff"},
        {"gold", "#ffd700"},
        {"goldenrod", "#daa520"},
        {"gray", "#808080"},
        {"green", "#008000"},
        {"greenyellow", "#adff2f"},
        {"honeydew", "#f0fff0"},
        {"hotpink", "#ff69b4"},
        {"indianred", "#cd5c5c"},
        {"indigo", "#4b0082"},
        {"ivory", "#fffff0"},
        {"khaki", "#f0e68c"},
        {"lavender", "#e6e6fa"},
        {"lavenderblush", "#fff0f5"},
        {"lawngreen", "#7cfc00"},
        {"lemonchiffon", "#fffacd"},
        {"lightblue", "#add8e6"},
        {"lightcoral", "#f08080"},
        {"lightcyan", "#e0ffff"},
        {"lightgoldenrodyellow", "#fafad2"},
        {"lightgreen", "#90ee90"},
        {"lightgrey", "#d3d3d3"},
        {"lightpink", "#ffb6c1"},
        {"lightsalmon", "#ffa07a"},
        {"lightseagreen", "#20b2aa"},
        {"lightskyblue", "#87cefa"},
        {"lightslateblue", "#8470ff"},
        {"lightslategray", "#778899"},
        {"lightsteelblue", "#b0c4de"},
        {"lightyellow", "#ffffe0"},
        {"lime", "#00ff00"},
        {"limegreen", "#32cd32"},
        {"linen", "#faf0e6"},
        {"magenta", "#ff00ff"},
        {"maroon", "#800000"},
        {"mediumaquamarine", "#66cdaa"},
        {"mediumblue", "#0000cd"},
        {"mediumorchid", "#ba55d3"},
        {"mediumpurple", "#9370d8"},
        {"mediumseagreen", "#3cb371"},
        {"mediumslateblue", "#7b68ee"},
        {"mediumspringgreen", "#00fa9a"},
        {"mediumturquoise", "#48d1cc"},
        {"mediumvioletred", "#c71585"},
        {"midnightblue", "#191970"},
        {"mintcream", "#f5fffa"},
        {"mistyrose", "#ffe4e1"},
        {"moccasin", "#ffe4b5"},
        {"navajowhite", "#ffdead"},
        {"navy", "#000080"},
        {"oldlace", "#fdf5e6"},
        {"olive", "#808000"},
        {"olivedrab", "#6b8e23"},
        {"orange", "#ffa500"},
        {"orangered", "#ff4500"},
        {"orchid", "#da70d6"},
        {"palegoldenrod", "#eee8aa"},
        {"palegreen", "#98fb98"},
        {"paleturquoise", "#afeeee"},
        {"palevioletred", "#d87093"},
        {"papayawhip", "#ffefd5"},
        {"peachpuff", "#ffdab9"},
        {"peru", "#cd853f"},
        {"pink", "#ffc0cb"},
        {"plum", "#dda0dd"},
        {"powderblue", "#b0e0e6"},
        {"purple", "#800080"},
        {"red", "#ff0000"},
        {"rosybrown", "#bc8f8f"},
        {"royalblue", "#4169e1"},
        {"saddlebrown", "#8b4513"},
        {"salmon", "#fa8072"},
        {"sandybrown", "#f4a460"},
        {"seagreen", "#2e8b57"},
        {"seashell", "#fff5ee"},
        {"sienna", "#a0522d"},
        {"silver", "#c0c0c0"},
        {"skyblue", "#87ceeb"},
        {"slateblue", "#6a5acd"},
        {"slategray", "#708090"},
        {"snow", "#fffafa"},
        {"springgreen", "#00ff7f"},
        {"steelblue", "#4682b4"},
        {"tan", "#d2b48c"},
        {"teal", "#008080"},
        {"thistle", "#d8bfd8"},
        {"tomato", "#ff6347"},
        {"turquoise", "#40e0d0"},
        {"violet", "#ee82ee"},
        {"violetred", "#d02090"},
        {"wheat", "#f5deb3"},
        {"white", "#ffffff"},
        {"whitesmoke", "#f5f5f5"},
        {"yellow", "#ffff00"},
        {"yellowgreen", "#9acd32"},
    };
}
