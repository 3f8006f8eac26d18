/*
 * Tests the parser that turns CSS text into text styles. Parsing yields a list that owns one style
 * per accepted rule and fills a map from selector to a pointer into that list. Most tests parse a
 * small sheet through a helper that keeps both together, then compare the selectors found or
 * fields of a style. Others call the shorthand helpers, the raw parse or the stream entry point
 * directly, and the later ones cover size, rule count and running time.
 */
#include "core/foundation/css/StyleSheetParser.h"

#include "core/foundation/io/StringInputStream.h"
#include "tests/support/CapturingLogger.h"

#include "tests/core/foundation/css/StyleSummary.h"
#include "tests/core/foundation/css/UnitExpectation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

namespace {

// Every field of a style in one text, so two styles compare as a whole.
std::string describe(const TextStyle& style)
{
    std::string text;
    for (const auto& [key, unit] : style.unitStyles) {
        text += TextStyle::getStyleName(key) + "=" + std::to_string(unit.value) + TextStyle::getSizeUnit(unit.unit);
        text += ";";
    }
    for (int code : {style.textAlignment, style.verticalAlign, style.textDecoration, style.fontStyle, style.fontWeight,
                     style.listStyleType, style.listItemNumber, style.colspan, style.rowspan, style.borderLeftStyle,
                     style.borderTopStyle, style.borderRightStyle, style.borderBottomStyle}) {
        text += std::to_string(code) + ",";
    }
    // An empty colour still leaves its comma, so a value in one field cannot pass for the same
    // value in the next.
    for (const std::string* colour : {&style.color, &style.backgrondColor, &style.backgroundImage,
                                      &style.borderLeftColor, &style.borderTopColor, &style.borderRightColor,
                                      &style.borderBottomColor}) {
        text += *colour + ",";
    }
    return text;
}

// Keeps the map together with the list that owns its styles. The map holds bare pointers, so it is
// usable only while the list lives. Tests therefore bind the result to a local before keeping a
// reference from at(); a chained use such as parseSheet(css).at("a").color works because the
// temporary lasts until the end of the full expression.
struct Parsed {
    StyleSheetParser::StyleMap map;
    std::unique_ptr<StyleSheetParser::StyleList> list;

    // A missing selector marks the test as failed but does not stop it. The static default style
    // gives the caller a reference that stays valid after the return.
    const TextStyle& at(const std::string& selector) const
    {
        auto found = map.find(selector);
        if (found == map.end()) {
            ADD_FAILURE() << "no style for '" << selector << "'";
            static const TextStyle none;
            return none;
        }
        return *found->second;
    }
};

// The list is null when no text remains once comments are removed, so callers that dereference it
// need a sheet with something else in it.
Parsed parseSheet(const std::string& css)
{
    Parsed parsed;
    parsed.list = StyleSheetParser().parseString(css.data(), css.size(), parsed.map);
    return parsed;
}

// Names come in the map's order, not that of the sheet, and the expected vectors are written to
// match: "h1, h2 ,div  p>a" yields "div  p>a" first.
std::vector<std::string> keys(const StyleSheetParser::StyleMap& map)
{
    std::vector<std::string> names;
    for (const auto& entry : map) {
        names.push_back(entry.first);
    }
    return names;
}

} // namespace

TEST(StyleSheetParser, SpacingDoesNotMatter)
{
    const Parsed tight = parseSheet("p{color:red}");
    const Parsed loose = parseSheet("\n  p {\n  color : red ;\n}\n");
    ASSERT_EQ(keys(tight.map), std::vector<std::string>{"p"});
    ASSERT_EQ(keys(loose.map), std::vector<std::string>{"p"});
    EXPECT_EQ(tight.at("p").color, "#ff0000");
    EXPECT_EQ(describe(tight.at("p")), describe(loose.at("p")));
}

TEST(StyleSheetParser, SelectorGroupSharesOneStyle)
{
    // Spaces around the commas are trimmed, while those inside a selector stay, so "div  p>a"
    // keeps its double space. The group makes a single style, and its selectors point at that same
    // object.
    const Parsed parsed = parseSheet("h1, h2 ,div  p>a{font-weight:bold}");
    ASSERT_EQ(parsed.list->size(), 1u);
    EXPECT_EQ(keys(parsed.map), (std::vector<std::string>{"div  p>a", "h1", "h2"}));
    EXPECT_EQ(parsed.map.at("h1"), parsed.list->front().get());
    EXPECT_EQ(parsed.map.at("h2"), parsed.list->front().get());
    EXPECT_EQ(parsed.at("h2").fontWeight, 1);
}

TEST(StyleSheetParser, FirstWins)
{
    // Selectors are case-sensitive, so P is a separate rule. The second p rule still gets its own
    // style as list entry 2, but the map entry for p stays with the first.
    const Parsed rules = parseSheet("p{color:red} P{color:green} p{color:blue}");
    ASSERT_EQ(rules.list->size(), 3u);
    EXPECT_EQ(rules.at("p").color, "#ff0000");
    EXPECT_EQ(rules.at("P").color, "#008000");
    EXPECT_EQ((*rules.list)[2]->color, "#0000ff");

    const Parsed declarations = parseSheet("p{color:red;color:blue}");
    EXPECT_EQ(declarations.at("p").color, "#ff0000");

    // A shorthand fills only the sides that have no value yet: margin-left keeps 3em and the other
    // sides take 1em.
    const Parsed shorthand = parseSheet("p{margin-left:3em;margin:1em}");
    expectUnit(shorthand.at("p"), TextStyle::MARGIN_LEFT, 3.0, TextStyle::EM_100);
    expectUnit(shorthand.at("p"), TextStyle::MARGIN_TOP, 1.0, TextStyle::EM_100);
    expectUnit(shorthand.at("p"), TextStyle::MARGIN_RIGHT, 1.0, TextStyle::EM_100);

    // A map shared by two sheets keeps the first sheet's style.
    StyleSheetParser parser;
    StyleSheetParser::StyleMap map;
    const std::string first = "p{color:red}";
    const std::string second = "p{color:blue}q{color:blue}";
    // Both lists must stay alive until the checks are done, because p points into the first and q
    // into the second.
    auto firstList = parser.parseString(first.data(), first.size(), map);
    auto secondList = parser.parseString(second.data(), second.size(), map);
    EXPECT_EQ(map.at("p")->color, "#ff0000");
    EXPECT_EQ(map.at("q")->color, "#0000ff");
}

TEST(StyleSheetParser, Comments)
{
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"/* a{color:red} */ b{color:blue}", {"b"}},
        {"a{content:'/*'} b{color:blue}", {"a", "b"}},
        {"a{content:\"x/*\"} b{color:blue}", {"a", "b"}},
        {"a{color:red}/", {"a"}},
        {"a{color:red} /* b{color:blue}", {"a"}},
        {"a/**/b{color:red}", {"ab"}},
        {"a{color:/*red*/blue}", {"a"}},
    };
    for (const auto& [css, expected] : cases) {
        const Parsed parsed = parseSheet(css);
        EXPECT_EQ(keys(parsed.map), expected) << css;
    }
    EXPECT_EQ(parseSheet("a{color:/*red*/blue}").at("a").color, "#0000ff");
}

TEST(StyleSheetParser, SelectorStartsAfterTheLastBoundary)
{
    // parse() also serves text that still holds comments.
    const std::string css = "x;a{color:red}y*/b{color:blue}c}d{}";
    StyleSheetParser::StyleMap map;
    const StyleSheetParser::StyleList list = StyleSheetParser().parse(css.data(), static_cast<int>(css.size()), map);
    EXPECT_EQ(list.size(), 3u);
    EXPECT_EQ(keys(map), (std::vector<std::string>{"a", "b", "d"}));

    // The first byte is never a boundary.
    const std::string leading = ";a{color:red}";
    StyleSheetParser::StyleMap leadingMap;
    StyleSheetParser().parse(leading.data(), static_cast<int>(leading.size()), leadingMap);
    EXPECT_EQ(keys(leadingMap), std::vector<std::string>{";a"});
}

// The rules of a media block hold where its media take in the reading window,
// all of them; those of print, of a width or a device's own media, or of
// another at-rule's block, none.
TEST(StyleSheetParser, AtRules)
{
    // One matching medium in a comma list is enough, and case is ignored, so "Print, Screen" lets
    // p through. "not" inverts the test: "not print" holds and "not screen" does not. A width
    // condition rules the block out even with screen in front of it. @import ends at its
    // semicolon, so the p after it is a normal rule, while the contents of @font-face, @keyframes
    // and @page never become selectors. A print block that is never closed yields nothing either.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"@media print{p{color:red}} q{color:blue}", {"q"}},
        {"@media print{p{color:red} q{color:blue}} r{color:red}", {"r"}},
        {"@media screen{p{color:red} q{color:blue}} r{color:red}", {"p", "q", "r"}},
        {"@media all{p{color:red}}", {"p"}},
        {"@media only screen and (min-width: 30em){p{color:red}}@media (max-width: 999px){q{color:blue}}", {}},
        {"@MEDIA Print, Screen{p{color:red}}", {"p"}},
        {"@media not print{p{color:red}}@media not screen{q{color:red}}", {"p"}},
        {"@media amzn-kf8{p{display:none}.a{color:red}}@media not amzn-mobi{q{color:red}}", {"q"}},
        {"@supports (display: grid){p{color:red}}@supports not (display: grid){q{color:red}}", {"q"}},
        {"@import url(a.css); p{color:red}", {"p"}},
        {"@font-face{font-family:x;src:url(a.ttf)} p{color:red}", {"p"}},
        {"@keyframes k{from{color:red}to{color:blue}} p{color:red}", {"p"}},
        {"@page{margin:1em}", {}},
        {"@media print{p{color:red}", {}},
    };
    for (const auto& [css, expected] : cases) {
        EXPECT_EQ(keys(parseSheet(css).map), expected) << css;
    }
    // Rules inside an accepted block are stored like top-level ones. The block itself adds no
    // style, so the list holds 2 entries.
    const Parsed nested = parseSheet("@media screen{p{color:red} q{color:blue}}");
    EXPECT_EQ(nested.at("q").color, "#0000ff");
    EXPECT_EQ(nested.list->size(), 2u);
}

TEST(StyleSheetParser, MalformedDeclarationsAreDropped)
{
    // The colon inside the url makes the first declaration malformed, so no image is stored. A
    // name without a colon, an empty piece between semicolons and a value without a name are
    // dropped too. Parsing goes on after each of them, so color still takes effect and fontWeight
    // keeps its default of 0.
    const Parsed parsed = parseSheet("a{background-image:url(http://x/y.png);color:red;font-weight;;:bold}");
    ASSERT_EQ(parsed.list->size(), 1u);
    EXPECT_EQ(parsed.at("a").backgroundImage, "");
    EXPECT_EQ(parsed.at("a").color, "#ff0000");
    EXPECT_EQ(parsed.at("a").fontWeight, 0);

    // A rule that declares nothing understood still yields a style.
    const Parsed unknown = parseSheet("a{float:left}");
    EXPECT_EQ(unknown.list->size(), 1u);
    EXPECT_EQ(unknown.at("a").textAlignment, 0);
}

TEST(StyleSheetParser, EmptyInputsAndTheEmptySelector)
{
    StyleSheetParser parser;
    StyleSheetParser::StyleMap map;
    // The lengths are passed by hand and must match the literals, which are 11 bytes in the last
    // two calls. A zero or negative length, text without a brace and a rule that is never closed
    // all give an empty list.
    EXPECT_TRUE(parser.parse("", 0, map).empty());
    EXPECT_TRUE(parser.parse("p{}", -1, map).empty());
    EXPECT_TRUE(parser.parse("p color red", 11, map).empty());
    EXPECT_TRUE(parser.parse("p{color:red", 11, map).empty());
    // Unlike parse, which returns an empty list, parseString returns null when there is no text
    // left to parse.
    EXPECT_EQ(parser.parseString("", 0, map), nullptr);
    EXPECT_EQ(parser.parseString("/* only a comment */", 20, map), nullptr);
    EXPECT_TRUE(map.empty());

    // A block with no selector is stored under the empty string. In the second sheet the closing
    // brace of a is the boundary, so nothing stands between it and the next opening brace.
    const Parsed first = parseSheet("{color:red}");
    EXPECT_EQ(first.at("").color, "#ff0000");
    const Parsed after = parseSheet("a{color:red}{color:blue}");
    EXPECT_EQ(after.at("").color, "#0000ff");
    EXPECT_EQ(after.list->size(), 2u);
}

TEST(StyleSheetParser, BorderShorthands)
{
    // The shorthand is split into width, style and colour, and each piece is copied to all four
    // sides. Style 4 stands for solid, and the hex colour is kept as written, not expanded to six
    // digits.
    const Parsed hexSheet = parseSheet("p{border:1px solid #abc}");
    const TextStyle& hex = hexSheet.at("p");
    for (TextStyle::Style key : {TextStyle::BORDER_LEFT_WIDTH, TextStyle::BORDER_TOP_WIDTH,
                                 TextStyle::BORDER_RIGHT_WIDTH, TextStyle::BORDER_BOTTOM_WIDTH}) {
        expectUnit(hex, key, 1.0, TextStyle::PIXEL);
    }
    for (int code : {hex.borderLeftStyle, hex.borderTopStyle, hex.borderRightStyle, hex.borderBottomStyle}) {
        EXPECT_EQ(code, 4);
    }
    for (const std::string& colour : {hex.borderLeftColor, hex.borderTopColor, hex.borderRightColor,
                                      hex.borderBottomColor}) {
        EXPECT_EQ(colour, "#abc");
    }

    // A colour name is not taken as the colour piece of a border shorthand, so the colour stays
    // empty while the style is still stored. A separate border-left-color does accept names, as a
    // later test shows with navy.
    const Parsed named = parseSheet("p{border:1px solid red}");
    EXPECT_EQ(named.at("p").borderTopColor, "");
    EXPECT_EQ(named.at("p").borderTopStyle, 4);

    // A one-side shorthand leaves the other sides alone: the left width has no entry and the left
    // style stays 0. The keyword thin is not stored as a width, so the bottom side has no width
    // entry either.
    const Parsed topSheet = parseSheet("p{border-top:2px dashed rgb(1,2,3);border-bottom: thin outset transparent}");
    const TextStyle& top = topSheet.at("p");
    expectUnit(top, TextStyle::BORDER_TOP_WIDTH, 2.0, TextStyle::PIXEL);
    EXPECT_EQ(top.borderTopStyle, 3);
    EXPECT_EQ(top.borderTopColor, "rgb(1,2,3)");
    EXPECT_EQ(top.getUnit(TextStyle::BORDER_LEFT_WIDTH), nullptr);
    EXPECT_EQ(top.borderLeftStyle, 0);
    // "outset" is a style keyword of the shorthand but has no code.
    EXPECT_EQ(top.borderBottomStyle, 0);
    EXPECT_EQ(top.borderBottomColor, "transparent");
    EXPECT_EQ(top.getUnit(TextStyle::BORDER_BOTTOM_WIDTH), nullptr);

    // With two values the first goes to top and bottom and the second to left and right, so top
    // gets solid (4) and left gets dotted (2). Four values run top, right, bottom, left.
    const Parsed fourValueSheet = parseSheet("p{border-style:solid dotted;border-color:#111 #222 #333 #444;"
                                             "border-width:0}");
    const TextStyle& fourValue = fourValueSheet.at("p");
    EXPECT_EQ(fourValue.borderTopStyle, 4);
    EXPECT_EQ(fourValue.borderLeftStyle, 2);
    EXPECT_EQ(fourValue.borderTopColor, "#111");
    EXPECT_EQ(fourValue.borderRightColor, "#222");
    EXPECT_EQ(fourValue.borderBottomColor, "#333");
    EXPECT_EQ(fourValue.borderLeftColor, "#444");
    // A zero border width is stored through the box properties.
    expectUnit(fourValue, TextStyle::BORDER_LEFT_WIDTH, 0.0, TextStyle::PIXEL);
}

TEST(StyleSheetParser, ParseBorderClassifiesPieces)
{
    StyleSheetParser::DeclarationMap map;
    // The extra space between pieces does no harm here. Neither .5em nor thick counts as a width,
    // so 3px is the one stored. The function name is matched without regard to case, and the first
    // colour stays although #fff follows it.
    StyleSheetParser::parseBorder("border-left", "inherit  .5em thick 3px RGB(0,0,0) rgb #fff", map);
    EXPECT_EQ(map, (StyleSheetParser::DeclarationMap{{"border-left-style", "inherit"},
                                                     {"border-left-width", "3px"},
                                                     {"border-left-color", "RGB(0,0,0)"}}));
    StyleSheetParser::DeclarationMap unknown;
    // No side has this name, so nothing is written, although the value itself is well formed.
    StyleSheetParser::parseBorder("border-middle", "1px solid #000", unknown);
    EXPECT_TRUE(unknown.empty());
}

TEST(StyleSheetParser, ParseFourValue)
{
    struct Case {
        const char* name;
        const char* value;
        StyleSheetParser::DeclarationMap expected;
    };
    // Values run top, right, bottom, left, and a missing one is taken from the opposite side, or
    // from the top when there is just one. So "1 2 3" gives left 2, copied from right. In "1em
    // 2em" the empty piece counts as the second of three, which makes left and right empty and
    // bottom 2em. Five pieces or an empty value write nothing. A name that is not known, such as
    // "other", falls back to the margin keys.
    const Case cases[] = {
        {"margin", "1em",
         {{"margin-left", "1em"}, {"margin-top", "1em"}, {"margin-right", "1em"}, {"margin-bottom", "1em"}}},
        {"margin", "1em 2em",
         {{"margin-left", "2em"}, {"margin-top", "1em"}, {"margin-right", "2em"}, {"margin-bottom", "1em"}}},
        {"padding", "1 2 3",
         {{"padding-left", "2"}, {"padding-top", "1"}, {"padding-right", "2"}, {"padding-bottom", "3"}}},
        {"border-width", "1 2 3 4",
         {{"border-left-width", "4"}, {"border-top-width", "1"}, {"border-right-width", "2"},
          {"border-bottom-width", "3"}}},
        {"border-style", "solid",
         {{"border-left-style", "solid"}, {"border-top-style", "solid"}, {"border-right-style", "solid"},
          {"border-bottom-style", "solid"}}},
        {"border-color", "red blue",
         {{"border-left-color", "blue"}, {"border-top-color", "red"}, {"border-right-color", "blue"},
          {"border-bottom-color", "red"}}},
        // Single spaces split, so a double space makes an empty piece.
        {"margin", "1em  2em",
         {{"margin-left", ""}, {"margin-top", "1em"}, {"margin-right", ""}, {"margin-bottom", "2em"}}},
        {"other", "5px",
         {{"margin-left", "5px"}, {"margin-top", "5px"}, {"margin-right", "5px"}, {"margin-bottom", "5px"}}},
        {"margin", "1 2 3 4 5", {}},
        {"margin", "", {}},
    };
    for (const Case& c : cases) {
        StyleSheetParser::DeclarationMap map;
        StyleSheetParser::parseFourValue(map, c.name, c.value);
        EXPECT_EQ(map, c.expected) << c.name << ": '" << c.value << "'";
    }
}

TEST(StyleSheetParser, FontSizeAndLineHeight)
{
    struct Case {
        const char* declaration;
        TextStyle::Style key;
        double value;
        TextStyle::SizeUnit unit;
    };
    // Pixel sizes are not carried over: 16px, -2px and a line height of 20px all become 1 em.
    // Percent, em and point values keep their number and unit, and keywords turn into em factors,
    // such as 1.2 for large. The color:red row shows that a style has a font size entry even when
    // the sheet sets none, marked by -1 with an undefined unit.
    const Case cases[] = {
        {"font-size:16px", TextStyle::FONT_SIZE, 1.0, TextStyle::EM_100},
        {"font-size:2", TextStyle::FONT_SIZE, 1.0, TextStyle::EM_100},
        {"font-size:1.5", TextStyle::FONT_SIZE, 1.5, TextStyle::EM_100},
        {"font-size:large", TextStyle::FONT_SIZE, 1.2, TextStyle::EM_100},
        {"font-size:xx-small", TextStyle::FONT_SIZE, 0.6, TextStyle::EM_100},
        {"font-size:smaller", TextStyle::FONT_SIZE, 1.0, TextStyle::EM_100},
        {"font-size:-2px", TextStyle::FONT_SIZE, 1.0, TextStyle::EM_100},
        {"font-size:120%", TextStyle::FONT_SIZE, 120.0, TextStyle::PERCENT},
        {"font-size:.8em", TextStyle::FONT_SIZE, 0.8, TextStyle::EM_100},
        {"font-size:12pt", TextStyle::FONT_SIZE, 12.0, TextStyle::POINT},
        {"color:red", TextStyle::FONT_SIZE, -1.0, TextStyle::UNDEFINED},
        {"line-height:normal", TextStyle::LINE_HEIGHT, 1.0, TextStyle::EM_100},
        {"line-height:20px", TextStyle::LINE_HEIGHT, 1.0, TextStyle::EM_100},
        {"line-height:1.5", TextStyle::LINE_HEIGHT, 1.5, TextStyle::EM_100},
        {"line-height:150%", TextStyle::LINE_HEIGHT, 150.0, TextStyle::PERCENT},
    };
    for (const Case& c : cases) {
        // Adds the declaration to any failure raised in this pass of the loop, so the failing row
        // can be told from the others.
        SCOPED_TRACE(c.declaration);
        const Parsed parsed = parseSheet(std::string("p{") + c.declaration + "}");
        expectUnit(parsed.at("p"), c.key, c.value, c.unit);
    }
    // Line height has no such marker: when the sheet does not set it, there is no entry and the
    // lookup returns null.
    EXPECT_EQ(parseSheet("p{color:red}").at("p").getUnit(TextStyle::LINE_HEIGHT), nullptr);
}

TEST(StyleSheetParser, BoxProperties)
{
    // A negative margin becomes 0 pixels, dropping its em unit, and auto is stored as -100 pixels,
    // so code that reads a width must treat that value as a marker. A plain 0 counts as pixels. An
    // empty value leaves no entry. The closing margin:7px reaches the top but not the left, which
    // an earlier declaration already holds.
    const Parsed styleSheet = parseSheet("p{margin-left:-2em;width:auto;height:50%;text-indent:2em;"
                                         "padding-top:0;padding-bottom:;border-right-width:auto;"
                                         "border-top-width:3px;margin:7px}");
    const TextStyle& style = styleSheet.at("p");
    expectUnit(style, TextStyle::MARGIN_LEFT, 0.0, TextStyle::PIXEL);
    expectUnit(style, TextStyle::MARGIN_TOP, 7.0, TextStyle::PIXEL);
    expectUnit(style, TextStyle::WIDTH, -100.0, TextStyle::PIXEL);
    expectUnit(style, TextStyle::HEIGHT, 50.0, TextStyle::PERCENT);
    expectUnit(style, TextStyle::TEXT_INDENT, 2.0, TextStyle::EM_100);
    expectUnit(style, TextStyle::PADDING_TOP, 0.0, TextStyle::PIXEL);
    expectUnit(style, TextStyle::BORDER_RIGHT_WIDTH, -100.0, TextStyle::PIXEL);
    expectUnit(style, TextStyle::BORDER_TOP_WIDTH, 3.0, TextStyle::PIXEL);
    EXPECT_EQ(style.getUnit(TextStyle::PADDING_BOTTOM), nullptr);
    // The shorthand is spread over its four sides and leaves no entry under its own key.
    EXPECT_EQ(style.getUnit(TextStyle::MARGIN), nullptr);
    EXPECT_EQ(style.getUnit(TextStyle::PADDING), nullptr);
}

TEST(StyleSheetParser, KeywordAndColourProperties)
{
    // Keywords are stored as integer codes, so a change in numbering breaks these checks. Colour
    // names become lower-case hex, as feldspar does with #d19275, but a value that is already hex
    // keeps its case, as #EEE shows. The image path loses its url() and quotes, and %20 is decoded
    // to a space.
    const Parsed styleSheet = parseSheet("p{text-align:justify;text-decoration:underline;vertical-align:super;"
                                         "font-weight:bolder;font-style:italic;list-style-type:lower-roman;"
                                         "color:feldspar;background-color:#EEE;"
                                         "background-image:url('../img/a%20b.png');"
                                         "border-left-style:ridge;border-left-color:navy}");
    const TextStyle& style = styleSheet.at("p");
    EXPECT_EQ(style.textAlignment, 4);
    EXPECT_EQ(style.textDecoration, 1);
    EXPECT_EQ(style.verticalAlign, 3);
    EXPECT_EQ(style.fontWeight, 2);
    EXPECT_EQ(style.fontStyle, 1);
    EXPECT_EQ(style.listStyleType, 7);
    EXPECT_EQ(style.color, "#d19275");
    EXPECT_EQ(style.backgrondColor, "#EEE");
    EXPECT_EQ(style.backgroundImage, "../img/a b.png");
    EXPECT_EQ(style.borderLeftStyle, 7);
    EXPECT_EQ(style.borderLeftColor, "#000080");
    // The list item number starts at -1, not at 0 like the codes above, so -1 here means that the
    // sheet did not set it.
    EXPECT_EQ(style.listItemNumber, -1);
}

TEST(StyleSheetParser, Url2FullPath)
{
    // Quotes are removed only as a matching pair around the whole value: 'a.png" keeps both of its
    // marks, and a lone quote stays. Spaces inside the brackets are kept, so quotes behind a space
    // would not be at the ends. The url() wrapper is optional, and text with neither wrapper nor
    // quotes comes back unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"url(a.png)", "a.png"},
        {"url('img/a.png')", "img/a.png"},
        {"url(\"x%20y.png\")", "x y.png"},
        {"url( a.png )", " a.png "},
        {"url('a.png\")", "'a.png\""},
        {"url()", ""},
        {"'b.png'", "b.png"},
        {"'", "'"},
        {"none", "none"},
        {"", ""},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(StyleSheetParser::url2FullPath(value), expected) << value;
    }
}

// Compares the selector map and a text summary of each style, so a row covers more than the one
// property it is about. FONT_SIZE=-1UNDEFINED appears wherever a rule sets no font size.
TEST(StyleSheetParser, AwkwardSheets)
{
    // Malformed, repeated, mixed-case and unusual input, and the styles it gives.
    struct Case {
        std::string css;
        // Each selector with the index of its rule's style.
        std::string selectors;
        // One summary per rule in sheet order, including a rule the map does not point at, such as
        // the second h1 in the last row.
        std::vector<std::string> styles;
    };
    // An empty value still claims its property, so "color:;color:red" ends without a colour.
    // Property names match in lower case only, so COLOR and Color are ignored and green is the
    // first that counts. A margin with five values is dropped whole, which lets the later
    // margin-top through while the other sides stay unset. Colour names are case-sensitive too:
    // RED is kept as text where navy becomes #000080. The spaces in url( "b%20c.png" ) shield the
    // quotes from removal.
    const Case cases[] = {
        {"p{color:;color:red}",
         "p=0",
         {"FONT_SIZE=-1UNDEFINED"}},
        {"p{COLOR:red;Color:blue;color :green}",
         "p=0",
         {"FONT_SIZE=-1UNDEFINED color=#008000"}},
        // The value is what stands before an !important mark.
        {"p{color:red !important;font-weight:bold!important;text-align:center ! IMPORTANT}",
         "p=0",
         {"FONT_SIZE=-1UNDEFINED align=3 weight=1 color=#ff0000"}},
        {"p{background-image:url(a:b.png);color:red;font-weight}",
         "p=0",
         {"FONT_SIZE=-1UNDEFINED color=#ff0000"}},
        {"p{\tmargin\n:\f1em\v 2em\r;padding :\t1px\t2px}",
         "p=0",
         {"PADDING_LEFT=1PIXEL PADDING_TOP=1PIXEL PADDING_RIGHT=1PIXEL PADDING_BOTTOM=1PIXEL MARGIN_LEFT=2EM_100 "
          "MARGIN_TOP=1EM_100 MARGIN_RIGHT=2EM_100 MARGIN_BOTTOM=1EM_100 FONT_SIZE=-1UNDEFINED"}},
        {"a,,b , {color:red}",
         "=0 a=0 b=0",
         {"FONT_SIZE=-1UNDEFINED color=#ff0000"}},
        {"p{margin:1px;margin-left:5px;padding-top:2px;padding:3px 4px}",
         "p=0",
         {"PADDING_LEFT=4PIXEL PADDING_TOP=2PIXEL PADDING_RIGHT=4PIXEL PADDING_BOTTOM=3PIXEL MARGIN_LEFT=1PIXEL "
          "MARGIN_TOP=1PIXEL MARGIN_RIGHT=1PIXEL MARGIN_BOTTOM=1PIXEL FONT_SIZE=-1UNDEFINED"}},
        {"p{border:  2px  solid  ;border-left:thick dotted red;border-bottom:0 groove rgb(1,2,3)}",
         "p=0",
         {"FONT_SIZE=-1UNDEFINED BORDER_LEFT_WIDTH=2PIXEL BORDER_TOP_WIDTH=2PIXEL BORDER_RIGHT_WIDTH=2PIXEL "
          "BORDER_BOTTOM_WIDTH=2PIXEL leftStyle=4 topStyle=4 rightStyle=4 bottomStyle=4 bottomColor=rgb(1,2,3)"}},
        {"p{border-width:1px 0 auto;border-style:inherit none;border-color:transparent}",
         "p=0",
         {"FONT_SIZE=-1UNDEFINED BORDER_LEFT_WIDTH=0PIXEL BORDER_TOP_WIDTH=1PIXEL BORDER_RIGHT_WIDTH=0PIXEL "
          "BORDER_BOTTOM_WIDTH=-100PIXEL topStyle=10 bottomStyle=10 leftColor=transparent topColor=transparent "
          "rightColor=transparent bottomColor=transparent"}},
        {"p{border-top:none;border-right:medium solid;border-left:.5em dashed #fff}",
         "p=0",
         {"FONT_SIZE=-1UNDEFINED leftStyle=3 rightStyle=4 leftColor=#fff"}},
        {"@media screen{p{color:red}}q{color:blue}@font-face{src:url(x)}r{color:green}",
         "p=0 q=1 r=2",
         {"FONT_SIZE=-1UNDEFINED color=#ff0000", "FONT_SIZE=-1UNDEFINED color=#0000ff",
          "FONT_SIZE=-1UNDEFINED color=#008000"}},
        {"@import 'x.css';p{color:red}",
         "p=0",
         {"FONT_SIZE=-1UNDEFINED color=#ff0000"}},
        {".a\\:b{color:red}p{content:'\\'}';color:red}",
         ".a\\:b=0 p=1",
         {"FONT_SIZE=-1UNDEFINED color=#ff0000", "FONT_SIZE=-1UNDEFINED"}},
        {"p{color:red}q{",
         "p=0",
         {"FONT_SIZE=-1UNDEFINED color=#ff0000"}},
        {"}}}{{{;;;:::",
         "",
         {}},
        {"p{font-size:.5em;line-height:1.5;text-indent:-1em;width:auto;height:0}",
         "p=0",
         {"FONT_SIZE=0.5EM_100 TEXT_INDENT=0PIXEL LINE_HEIGHT=1.5EM_100 WIDTH=-100PIXEL HEIGHT=0PIXEL"}},
        {"p{font-size:x-large;list-style-type:upper-roman;vertical-align:sub;text-decoration:line-through}",
         "p=0",
         {"FONT_SIZE=1.3EM_100 valign=2 decoration=3 list=8"}},
        {"p/* x */{color:/*y*/red}/*}*/q{color:blue}",
         "p=0 q=1",
         {"FONT_SIZE=-1UNDEFINED color=#ff0000", "FONT_SIZE=-1UNDEFINED color=#0000ff"}},
        {"\xe4\xb8\xad, p > a:hover{color:navy;background-color:RED;background-image:url( \"b%20c.png\" )}",
         "p > a:hover=0 \xe4\xb8\xad=0",
         {"FONT_SIZE=-1UNDEFINED color=#000080 background=RED image= \"b c.png\" "}},
        {"p{margin:1em 2em 3em 4em 5em;padding: 1em;margin-top:2em}",
         "p=0",
         {"PADDING_LEFT=1EM_100 PADDING_TOP=1EM_100 PADDING_RIGHT=1EM_100 PADDING_BOTTOM=1EM_100 MARGIN_TOP=2EM_100 "
          "FONT_SIZE=-1UNDEFINED"}},
        {"h1{font-size:16px;line-height:normal}h1{color:red}",
         "h1=0",
         {"FONT_SIZE=1EM_100 LINE_HEIGHT=1EM_100", "FONT_SIZE=-1UNDEFINED color=#ff0000"}},
    };
    for (const Case& c : cases) {
        const Parsed parsed = parseSheet(c.css);
        // Stops the test here, because the loops below dereference the list.
        ASSERT_NE(parsed.list, nullptr) << c.css;
        std::vector<std::string> styles;
        for (const std::unique_ptr<TextStyle>& style : *parsed.list) {
            styles.push_back(styleSummary(*style));
        }
        std::string selectors;
        for (const auto& [selector, style] : parsed.map) {
            // The map gives just a pointer, so the rule's index is found by looking for the same
            // address in the list. A pointer from elsewhere would give the list's size as its
            // index and fail the comparison.
            const auto rule = std::find_if(parsed.list->begin(), parsed.list->end(),
                                           [&](const std::unique_ptr<TextStyle>& s) { return s.get() == style; });
            // The empty selector prints as a bare "=0". In "a,,b , {color:red}" both empty pieces
            // share that one key, which gives "=0 a=0 b=0".
            selectors += (selectors.empty() ? "" : " ") + selector + "=" +
                         std::to_string(rule - parsed.list->begin());
        }
        EXPECT_EQ(selectors, c.selectors) << c.css;
        EXPECT_EQ(styles, c.styles) << c.css;
    }
}

TEST(StyleSheetParser, LargeSheetIsCutAfterTheMaximumOfCommentFreeBytes)
{
    // Fixed-size rules, so the cut falls inside a known rule.
    std::string css;
    int rules = 0;
    while (css.size() < 600 * 1024) {
        char rule[32];
        // The selector takes 7 bytes, the block 11 and the newline 1, which makes 19. Six digits
        // keep that width, since the loop writes about 32000 rules, far below a million.
        std::snprintf(rule, sizeof rule, "r%06d{color:red}\n", rules++);
        css += rule;
    }
    const std::size_t ruleSize = 19;
    ASSERT_EQ(css.size(), rules * ruleSize);
    const Parsed parsed = parseSheet(css);
    // Rounding down gives the number of rules that end before the cut. The remainder checked next
    // must not be 0, or the cut would fall between two rules and the case of a partial rule would
    // go untested.
    const std::size_t complete = StyleSheetParser::MaxSheetSize / ruleSize;
    ASSERT_NE(StyleSheetParser::MaxSheetSize % ruleSize, 0u);
    EXPECT_EQ(parsed.list->size(), complete);
    EXPECT_EQ(parsed.map.size(), complete);
    char last[16];
    // Numbering starts at 0, so the last whole rule is complete - 1. The rule numbered complete is
    // the one that was cut, and it must leave no trace in the map.
    std::snprintf(last, sizeof last, "r%06d", static_cast<int>(complete - 1));
    EXPECT_EQ(parsed.map.count(last), 1u);
    std::snprintf(last, sizeof last, "r%06d", static_cast<int>(complete));
    EXPECT_EQ(parsed.map.count(last), 0u);

    // Comments do not count towards the maximum.
    const Parsed afterComment = parseSheet("/*" + std::string(700 * 1024, 'x') + "*/p{color:red}");
    EXPECT_EQ(afterComment.at("p").color, "#ff0000");
}

TEST(StyleSheetParser, HostileSheetsEndQuicklyAndSmall)
{
    // One clock covers all the sheets in this test. The bound of 20 seconds is loose: it catches
    // work that grows with the square of the input, not small slowdowns.
    const auto start = std::chrono::steady_clock::now();
    std::string manySelectors;
    for (int i = 0; i < 50000; ++i) {
        manySelectors += "s" + std::to_string(i) + ",";
    }
    manySelectors += "s{color:red}";
    const Parsed selectors = parseSheet(manySelectors);
    EXPECT_EQ(selectors.list->size(), 1u);
    // 50000 numbered selectors and the final s, all pointing at the single style counted above.
    EXPECT_EQ(selectors.map.size(), 50001u);

    // Nested opening braces do not start rules of their own, so the whole run counts as one block
    // with an empty selector.
    const Parsed braces = parseSheet(std::string(300000, '{') + std::string(300000, '}'));
    EXPECT_EQ(braces.list->size(), 1u);
    EXPECT_EQ(keys(braces.map), std::vector<std::string>{""});

    // The 2 MiB of braces that are never closed add no rule and do not disturb the one before
    // them.
    const Parsed unclosed = parseSheet("a{color:red}" + std::string(2 << 20, '{'));
    EXPECT_EQ(unclosed.list->size(), 1u);

    const Parsed comment = parseSheet("a{color:red}/*" + std::string(4 << 20, '}'));
    EXPECT_EQ(comment.list->size(), 1u);

    // With no boundary to stop at, the selector reaches back to the start of the text and is kept
    // at its full length.
    const Parsed noBoundaries = parseSheet(std::string(400000, 'x') + "{}");
    EXPECT_EQ(noBoundaries.map.count(std::string(400000, 'x')), 1u);

    // Semicolons alone give an empty list rather than null, since there was text to parse; the
    // check dereferences the list on that ground.
    const Parsed emptyRules = parseSheet(std::string(512 * 1024, ';'));
    EXPECT_EQ(emptyRules.list->size(), 0u);

    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST(StyleSheetParser, RulesBeyondTheLimitAreIgnoredWithALogLine)
{
    // Must exist before the parse so that it catches the line logged there.
    ScopedCapturingLogger capture;
    std::string css;
    for (std::size_t i = 0; i < StyleSheetParser::MaxRules + 100; ++i) {
        // Counting from 0, "first" is rule 0, nameless rules follow up to MaxRules - 1, and "late"
        // is the first one past the limit. Its absence from the keys shows that the limit is exact
        // and that the rules kept are the earliest.
        css += i == 0 ? "first{}" : (i == StyleSheetParser::MaxRules ? "late{}" : "{}");
    }
    const Parsed parsed = parseSheet(css);
    EXPECT_EQ(parsed.list->size(), StyleSheetParser::MaxRules);
    EXPECT_EQ(keys(parsed.map), (std::vector<std::string>{"", "first"}));
    // 100 rules lie past the limit, but there is one log line for the sheet, not one for each
    // ignored rule.
    EXPECT_EQ(capture.log().count("StyleSheetParser too many rules"), 1u);

    // Drops the line from the large sheet, so the check below sees just what the small one logs.
    capture.log().clear();
    const Parsed small = parseSheet("a{}b{}");
    EXPECT_EQ(small.list->size(), 2u);
    EXPECT_TRUE(capture.log().lines().empty());
}

namespace {

// Answers open() from a flag and counts close() calls, passing neither on to the base class.
// Reading is left as it is, so the sheet still comes from the bytes given to the constructor.
class TrackedStream final : public StringInputStream {
public:
    using StringInputStream::StringInputStream;
    bool open() override { return opens; }
    void close() override { ++closes; }

    bool opens = true;
    int closes = 0;
};

} // namespace

TEST(StyleSheetParser, ParseStreamOpensAndClosesButKeepsTheStream)
{
    const std::string css = "p{color:red}";
    TrackedStream stream(css.data(), css.size());
    StyleSheetParser::StyleMap map;
    auto list = StyleSheetParser().parseStream(&stream, map);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->size(), 1u);
    // Asks for at least one close, not exactly one, so closing more than once is accepted. The
    // stream is a local object, so the parser must not delete it.
    EXPECT_GE(stream.closes, 1);

    TrackedStream closed(css.data(), css.size());
    closed.opens = false;
    StyleSheetParser::StyleMap untouched;
    // When the stream does not open, the result is null, not an empty list, and the caller's map
    // stays as it was.
    EXPECT_EQ(StyleSheetParser().parseStream(&closed, untouched), nullptr);
    EXPECT_TRUE(untouched.empty());
}
