#pragma once

#include "core/foundation/css/TextStyleUnits.h"
#include "core/foundation/css/ThreadCounter.h"

#include <cstddef>
#include <map>
#include <string>

// The reading core's style record: what a CSS rule or an inline style attribute
// yields, what the XHTML parser combines along the element stack, and what the
// block encoder and the paginator turn into bytes and pixels.
class TextStyle {
public:
    enum SizeUnit : int {
        UNDEFINED = -1,
        PIXEL = 0,
        POINT = 1,
        EM_100 = 2,
        REM_100 = 3,
        EX_100 = 4,
        PERCENT = 5,
        INCH = 6,
        CM = 7,
        MM = 8,
        Q = 9,
        PC = 10,
        CH = 11,
    };

    // Identifiers of the length properties; the block data writes them as keys.
    enum Style : int {
        PADDING = 100,
        PADDING_LEFT = 101,
        PADDING_TOP = 102,
        PADDING_RIGHT = 103,
        PADDING_BOTTOM = 104,
        MARGIN = 105,
        MARGIN_LEFT = 106,
        MARGIN_TOP = 107,
        MARGIN_RIGHT = 108,
        MARGIN_BOTTOM = 109,
        FONT_SIZE = 110,
        TEXT_INDENT = 111,
        LINE_HEIGHT = 112,
        WIDTH = 113,
        HEIGHT = 114,
        BORDER_LEFT_WIDTH = 115,
        BORDER_TOP_WIDTH = 116,
        BORDER_RIGHT_WIDTH = 117,
        BORDER_BOTTOM_WIDTH = 118,
    };
    static constexpr int FirstStyle = PADDING;
    static constexpr int LastStyle = BORDER_BOTTOM_WIDTH;

    // One length. A value of -1.0 means unset; -100 px stands for "auto".
    struct Unit {
        Unit() = default;
        Unit(double value, SizeUnit unit) : value(value), unit(unit) {}

        double value = -1.0;
        SizeUnit unit = UNDEFINED;
    };

    TextStyle();
    ~TextStyle();
    TextStyle(const TextStyle&) = delete;
    TextStyle& operator=(const TextStyle&) = delete;
    // Every field of other, into this style (which others may point at):
    // copies stay explicit.
    void assign(const TextStyle& other);

    // Styles are made and dropped for every element of a book: each thread
    // keeps the memory of the styles it dropped for the next ones it makes.
    static void* operator new(std::size_t size);
    static void operator delete(void* memory, std::size_t size);

    // Inheritance from an enclosing element: unset keyword, colour and border
    // properties are taken, and a font size of 0 or less takes other's.
    void combineStyle(const TextStyle* other);
    // As combineStyle for a style of the element itself: also takes the
    // display and the list style type, and a missing font size starts as 0 px.
    void copyStyle(const TextStyle* other);
    // Inherits lengths of 0 or more, never WIDTH or HEIGHT.
    void combineUnitStyle(const TextStyle* other);
    // Takes lengths above 0, WIDTH and HEIGHT included.
    void copyUnitStyle(const TextStyle* other);

    // The entry of a length property, or null when the style has none.
    const Unit* getUnit(Style key) const;

    // A one-line description for logs.
    std::string toString() const;

    // The length in pixels. step is the reading area's scale; a step below 1
    // leaves the em and pt values unadjusted.
    static int getValueBySizeUnit(double value, SizeUnit unit, int fontSize, float step, int baseFontSize);
    // The unit's name ("PIXEL", "EM_100" ...), empty outside -1 to 11.
    static std::string getSizeUnit(SizeUnit unit);
    // The property's name ("PADDING" ...), empty outside 100 to 118.
    static std::string getStyleName(Style style);

    // CSS value parsers. Keywords are matched exactly and case-sensitively; every
    // text they do not know gives 0.
    // A length such as "12pt", "1.5em" or "50%"; the empty text gives the unset unit.
    static Unit parserValue(const std::string& text);
    static SizeUnit toUnit(const std::string& text);
    static int getTextAlignment(const std::string& text);
    static int getTextDecoration(const std::string& text);
    static int getVerticalAlign(const std::string& text);
    static int getFontStyle(const std::string& text);
    static int getFontWeight(const std::string& text);
    static int getBorderStyle(const std::string& text);
    static int getListStyleType(const std::string& text);
    // DisplayNone for "none", DisplayShown for any other value.
    static int getDisplay(const std::string& text);
    // "normal" 1, "nowrap" 2, "pre" 3, "pre-wrap" 4, "pre-line" 5, "break-spaces" 6.
    static int getWhiteSpace(const std::string& text);
    // Whether a white-space code keeps the text's line breaks.
    static bool keepsLineBreaks(int whiteSpace) { return whiteSpace >= 3; }
    // The direction code of a "direction" value: "ltr" or "rtl", else 0.
    static int getDirection(const std::string& text);
    // The direction code of a dir attribute: "ltr", "rtl" or "auto" in any
    // case, else 0 (the attribute is then as good as missing).
    static int getDirAttribute(const char* text);
    // The multiplier text ("0.6" ... "1.4") of a font-size keyword, "1.0" otherwise.
    static std::string getFontSize(const std::string& text);
    // A colour name replaced by "#" and six hexadecimal digits; anything else unchanged.
    static std::string loadColorValue(const std::string& text);
    static std::map<std::string, std::string> initColorName();
    // The table of colour names loadColorValue reads.
    static const std::map<std::string, std::string>& colorNameMap();

    // Styles constructed and destroyed since start; the parse pipeline logs them.
    static inline ThreadCounter gzIndex;
    static inline ThreadCounter xgIndex;

    // Absence of an identifier means not set.
    TextStyleUnits<Style, Unit, FirstStyle, LastStyle> unitStyles;
    // Colours as written in CSS after colour-name lookup; empty when not set.
    std::string color;
    std::string backgrondColor;
    std::string backgroundImage;
    // The language of the text (lang or xml:lang, else the book's), which
    // chooses the dictionary its words are hyphenated by; inherited.
    std::string language;
    // Keyword codes; 0 means not set.
    int textAlignment = 0;
    int verticalAlign = 0;
    int textDecoration = 0;
    int fontStyle = 0;
    int fontWeight = 0;
    int listStyleType = 0;
    int listItemNumber = -1;
    // The element's own display: DisplayNone leaves it out with all it holds.
    // Not inherited.
    static constexpr int DisplayNone = 1;
    static constexpr int DisplayShown = 2;
    int display = 0;
    // The white-space code (getWhiteSpace); inherited.
    int whiteSpace = 0;
    // The base direction of the text of a block: left to right, right to left,
    // or that of its first strongly directed character (dir="auto", which
    // ends what an ancestor says; the block data stores it as unset).
    // Inherited.
    static constexpr int DirectionLeftToRight = 1;
    static constexpr int DirectionRightToLeft = 2;
    static constexpr int DirectionFromText = 3;
    int direction = 0;
    int colspan = 0;
    int rowspan = 0;
    int borderLeftStyle = 0;
    int borderTopStyle = 0;
    int borderRightStyle = 0;
    int borderBottomStyle = 0;
    std::string borderLeftColor;
    std::string borderTopColor;
    std::string borderRightColor;
    std::string borderBottomColor;

private:
    void inheritKeywords(const TextStyle* other, bool ownElement);
};
