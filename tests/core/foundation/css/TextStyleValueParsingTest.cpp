/*
 * Covers the static TextStyle functions that turn CSS text into stored values: lengths into a
 * number with a unit, keywords into integer codes, font size words into multipliers and colour
 * names into hex. Each test walks a table of inputs and prints the offending text on failure. Many
 * rows hold odd or unknown input, because these functions answer with a fallback value rather than
 * an error.
 */
#include "core/foundation/css/TextStyle.h"

#include <gtest/gtest.h>

#include <string>

struct UnitCase {
    const char* text;
    double value;
    TextStyle::SizeUnit unit;
};

TEST(TextStyleValueParsing, ParserValue)
{
    // Blank text gives the unset -1, while text without a leading number, such as auto or -2em,
    // gives 0 px. A decimal point changes the default unit: 2 is read as px but 1.5 as em, and
    // 1.5px also comes out as em. Other units, as in 1.5rem or 2.54cm, are kept. The number ends
    // at a second point, so 1.2.3em is 1.2.
    const UnitCase cases[] = {
        {" 12pt ", 12.0, TextStyle::POINT},
        {"", -1.0, TextStyle::UNDEFINED},
        {" \t\n", -1.0, TextStyle::UNDEFINED},
        {"auto", 0.0, TextStyle::PIXEL},
        {".5", 0.5, TextStyle::EM_100},
        {"5.", 5.0, TextStyle::EM_100},
        {".", 0.0, TextStyle::EM_100},
        {"1.5", 1.5, TextStyle::EM_100},
        {"1.5px", 1.5, TextStyle::EM_100},
        {"2", 2.0, TextStyle::PIXEL},
        {"2px", 2.0, TextStyle::PIXEL},
        {"50%", 50.0, TextStyle::PERCENT},
        {"1.2.3em", 1.2, TextStyle::EM_100},
        {"-2em", 0.0, TextStyle::PIXEL},
        {"12 pt", 12.0, TextStyle::POINT},
        {"1.5rem", 1.5, TextStyle::REM_100},
        {"3ex", 3.0, TextStyle::EX_100},
        {"1in", 1.0, TextStyle::INCH},
        {"2.54cm", 2.54, TextStyle::CM},
        {"10mm", 10.0, TextStyle::MM},
        {"4q", 4.0, TextStyle::Q},
        {"6pc", 6.0, TextStyle::PC},
        {"3ch", 3.0, TextStyle::CH},
        {"12PT", 12.0, TextStyle::PIXEL},
        {"007", 7.0, TextStyle::PIXEL},
    };
    for (const UnitCase& c : cases) {
        // The quotes make leading and trailing blanks visible in a failure message.
        SCOPED_TRACE(std::string("'") + c.text + "'");
        const TextStyle::Unit unit = TextStyle::parserValue(c.text);
        EXPECT_DOUBLE_EQ(unit.value, c.value);
        EXPECT_EQ(unit.unit, c.unit);
    }
}

TEST(TextStyleValueParsing, ParserValueOfHugeNumbersStaysFinite)
{
    // 400 nines lie far above the largest double, about 1.8e308; the result must still be huge and
    // the unit after the digits must still be found.
    const TextStyle::Unit big = TextStyle::parserValue(std::string(400, '9') + "px");
    EXPECT_GT(big.value, 1e300);
    EXPECT_EQ(big.unit, TextStyle::PIXEL);
    // The only nonzero digit is at decimal place 401, below the smallest double, so the value
    // becomes 0 while em is still recognised.
    const TextStyle::Unit tiny = TextStyle::parserValue("0." + std::string(400, '0') + "1em");
    EXPECT_DOUBLE_EQ(tiny.value, 0.0);
    EXPECT_EQ(tiny.unit, TextStyle::EM_100);
}

TEST(TextStyleValueParsing, ToUnit)
{
    // Surrounding blanks are ignored but case is not: q is a unit, whereas Q falls back to px like
    // empty or unknown text.
    const std::pair<const char*, TextStyle::SizeUnit> cases[] = {
        {"px", TextStyle::PIXEL}, {"pt", TextStyle::POINT},   {"em", TextStyle::EM_100}, {" rem ", TextStyle::REM_100},
        {"ex", TextStyle::EX_100}, {"%", TextStyle::PERCENT}, {"in", TextStyle::INCH},   {"cm", TextStyle::CM},
        {"mm", TextStyle::MM},    {"q", TextStyle::Q},        {"pc", TextStyle::PC},     {"ch", TextStyle::CH},
        {"", TextStyle::PIXEL},   {"PT", TextStyle::PIXEL},   {"Q", TextStyle::PIXEL},   {"vw", TextStyle::PIXEL},
    };
    for (const auto& [text, unit] : cases) {
        EXPECT_EQ(TextStyle::toUnit(text), unit) << "'" << text << "'";
    }
}

// The parsers are static and share one signature, so a plain function pointer lets a single table
// cover them all.
struct KeywordCase {
    int (*function)(const std::string&);
    const char* text;
    int code;
};

TEST(TextStyleValueParsing, KeywordCodesAreExactAndCaseSensitive)
{
    // 0 is the answer for text that is not recognised, and also for real keywords such as normal
    // or the none of borders and decorations. For list styles none has its own code, 1. Numeric
    // weights have an upper limit too: 900 is bold, but 99999 gives 0.
    const KeywordCase cases[] = {
        {TextStyle::getTextAlignment, "left", 1},
        {TextStyle::getTextAlignment, "right", 2},
        {TextStyle::getTextAlignment, "center", 3},
        {TextStyle::getTextAlignment, "justify", 4},
        {TextStyle::getTextAlignment, "Center", 0},
        {TextStyle::getTextAlignment, "start", 0},
        {TextStyle::getTextAlignment, "", 0},
        {TextStyle::getTextDecoration, "underline", 1},
        {TextStyle::getTextDecoration, "overline", 2},
        {TextStyle::getTextDecoration, "line-through", 3},
        {TextStyle::getTextDecoration, "none", 0},
        {TextStyle::getVerticalAlign, "sub", 2},
        {TextStyle::getVerticalAlign, "super", 3},
        {TextStyle::getVerticalAlign, "middle", 6},
        {TextStyle::getVerticalAlign, "top", 0},
        {TextStyle::getFontStyle, "italic", 1},
        {TextStyle::getFontStyle, "oblique", 2},
        {TextStyle::getFontStyle, "inherit", 3},
        {TextStyle::getFontStyle, "normal", 0},
        {TextStyle::getFontWeight, "bold", 1},
        {TextStyle::getFontWeight, "bolder", 2},
        {TextStyle::getFontWeight, "lighter", 3},
        {TextStyle::getFontWeight, "inherit", 4},
        // Numeric weights: bold from 600 on.
        {TextStyle::getFontWeight, "700", 1},
        {TextStyle::getFontWeight, "600", 1},
        {TextStyle::getFontWeight, "900", 1},
        {TextStyle::getFontWeight, "500", 0},
        {TextStyle::getFontWeight, "400", 0},
        {TextStyle::getFontWeight, "99999", 0},
        {TextStyle::getFontWeight, "normal", 0},
        {TextStyle::getFontWeight, "Bold", 0},
        {TextStyle::getBorderStyle, "dotted", 2},
        {TextStyle::getBorderStyle, "dashed", 3},
        {TextStyle::getBorderStyle, "solid", 4},
        {TextStyle::getBorderStyle, "double", 5},
        {TextStyle::getBorderStyle, "groove", 6},
        {TextStyle::getBorderStyle, "ridge", 7},
        {TextStyle::getBorderStyle, "inset", 8},
        {TextStyle::getBorderStyle, "inherit", 10},
        {TextStyle::getBorderStyle, "outset", 0},
        {TextStyle::getBorderStyle, "none", 0},
        {TextStyle::getListStyleType, "none", 1},
        {TextStyle::getListStyleType, "disc", 2},
        {TextStyle::getListStyleType, "square", 4},
        {TextStyle::getListStyleType, "decimal-leading-zero", 6},
        {TextStyle::getListStyleType, "upper-roman", 8},
        {TextStyle::getListStyleType, "lower-greek", 11},
        {TextStyle::getListStyleType, "cjk-ideographic", 17},
        {TextStyle::getListStyleType, "katakana-iroha", 21},
        {TextStyle::getListStyleType, "Disc", 0},
    };
    for (const KeywordCase& c : cases) {
        EXPECT_EQ(c.function(c.text), c.code) << "'" << c.text << "'";
    }
}

TEST(TextStyleValueParsing, FontSizeKeywords)
{
    // Multipliers are returned as text, and their decimal point matters: parserValue reads a bare
    // 0.8 as em, which is how font-size:small ends up as 0.8 em. The relative words smaller and
    // larger get the same 1.0 as unknown text.
    const std::pair<const char*, const char*> cases[] = {
        {"xx-small", "0.6"}, {"x-small", "0.7"}, {"small", "0.8"},  {"medium", "1.0"},  {"large", "1.2"},
        {"x-large", "1.3"},  {"xx-large", "1.4"}, {"smaller", "1.0"}, {"larger", "1.0"}, {"Large", "1.0"},
        {"", "1.0"},
    };
    for (const auto& [text, multiplier] : cases) {
        EXPECT_EQ(TextStyle::getFontSize(text), multiplier) << "'" << text << "'";
    }
}

TEST(TextStyleValueParsing, ColourNames)
{
    // Text that is not in the table comes back unchanged, which lets hex and rgb() values pass
    // through. The lookup is case-sensitive, so Red stays Red.
    const std::pair<const char*, const char*> cases[] = {
        {"lightgrey", "#d3d3d3"},     {"mediumpurple", "#9370d8"}, {"palevioletred", "#d87093"},
        {"feldspar", "#d19275"},      {"lightslateblue", "#8470ff"}, {"violetred", "#d02090"},
        {"red", "#ff0000"},           {"gray", "#808080"},         {"darkslategray", "#2f4f4f"},
        {"aliceblue", "#f0f8ff"},     {"yellowgreen", "#9acd32"},  {"rebeccapurple", "rebeccapurple"},
        {"lightgray", "lightgray"},   {"grey", "grey"},            {"darkgrey", "darkgrey"},
        {"Red", "Red"},               {"#abc", "#abc"},            {"rgb(1, 2, 3)", "rgb(1, 2, 3)"},
        {"transparent", "transparent"}, {"", ""},
    };
    for (const auto& [text, colour] : cases) {
        EXPECT_EQ(TextStyle::loadColorValue(text), colour) << "'" << text << "'";
    }
}

TEST(TextStyleValueParsing, ColourTableHasTheListedNames)
{
    const std::map<std::string, std::string>& table = TextStyle::colorNameMap();
    EXPECT_EQ(table.size(), 143u);
    // Only one spelling of each of these greys is known: lightgrey and gray are in the table,
    // lightgray and grey are not, so loadColorValue returns the latter two as they are.
    for (const char* absent :
         {"darkgrey", "darkslategrey", "dimgrey", "grey", "lightgray", "lightslategrey", "slategrey"}) {
        EXPECT_EQ(table.count(absent), 0u) << absent;
    }
    for (const auto& [name, colour] : table) {
        // Seven characters are the # and six digits; a wrong length ends the test at once.
        ASSERT_EQ(colour.size(), 7u) << name;
        EXPECT_EQ(colour[0], '#') << name;
        // The search starts at 1 to skip the #, and npos means that no character other than a
        // lower-case hex digit was found.
        EXPECT_EQ(colour.find_first_not_of("0123456789abcdef", 1), std::string::npos) << name;
        EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos) << name;
    }
    // initColorName must give the same names and colours as the table checked above.
    EXPECT_EQ(TextStyle::initColorName(), table);
}
