/*
 * Turns style sheet text into TextStyle objects and a map from selector names to them.
 * parseStream() reads a sheet through CSSInputStream into one buffer, parse() finds the rules by
 * their braces, addDeclarations() splits a rule body and expands shorthands into longhands, and
 * createTextStyle() converts the collected longhands. The numbering of the properties ties these
 * steps together: the name table, the shorthand codes and the arithmetic on box sides depend on
 * it. The returned list owns the styles while the map only points at them, so the list has to live
 * as long as the map is used.
 */
#include "core/foundation/css/StyleSheetParser.h"

#include "core/foundation/css/CSSInputStream.h"
#include "core/foundation/io/StringInputStream.h"
#include "core/foundation/log/LogInstanceProducer.h"
#include "core/foundation/text/StringService.h"
#include "core/foundation/text/UnicodeUtil.h"
#include "core/foundation/xml/MiscUtil.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

using Declarations = StyleSheetParser::Declarations;
using Property = Declarations::Property;

// Indexed by Property.
constexpr const char* propertyNames[] = {
    "text-align",        "text-decoration",   "vertical-align",     "font-weight",         "font-style",
    "list-style-type",   "border-left-style", "border-top-style",   "border-right-style",  "border-bottom-style",
    "border-left-width", "border-top-width",  "border-right-width", "border-bottom-width", "border-left-color",
    "border-top-color",  "border-right-color", "border-bottom-color", "padding-left",      "padding-top",
    "padding-right",     "padding-bottom",    "margin-left",        "margin-top",          "margin-right",
    "margin-bottom",     "color",             "background-color",   "background-image",    "font-size",
    "line-height",       "text-indent",       "width",              "height",              "display",
    "white-space",       "direction",
};
// Guards the count only: a name out of order would still compile and file values under the wrong
// property.
static_assert(std::size(propertyNames) == Declarations::PropertyCount);

// Names that expand into longhands, numbered after the properties.
enum Shorthand : int {
    // Starts at 37, one past the last property, so a comparison with PropertyCount tells a
    // longhand from a shorthand.
    Margin = Declarations::PropertyCount,
    Padding,
    BorderStyle,
    BorderWidth,
    BorderColor,
    // parseBorder() needs this code and the next four to stay together, with the sides in the
    // order left, top, right, bottom.
    Border,
    BorderLeft,
    BorderTop,
    BorderRight,
    BorderBottom,
    OtherName,
};

// The property or shorthand a declaration names; OtherName for the rest.
int nameCode(std::string_view name)
{
    using Entry = std::pair<std::string_view, int>;
    // Built on first use and then kept; sorted by name, as the binary search below requires.
    static const std::vector<Entry> codes = [] {
        std::vector<Entry> table = {
            {"margin", Margin},           {"padding", Padding},        {"border-style", BorderStyle},
            {"border-width", BorderWidth}, {"border-color", BorderColor}, {"border", Border},
            {"border-left", BorderLeft},  {"border-top", BorderTop},   {"border-right", BorderRight},
            {"border-bottom", BorderBottom},
        };
        for (int property = 0; property < Declarations::PropertyCount; ++property) {
            table.emplace_back(propertyNames[property], property);
        }
        std::sort(table.begin(), table.end());
        return table;
    }();
    const auto found = std::lower_bound(codes.begin(), codes.end(), name,
                                        [](const Entry& entry, std::string_view key) { return entry.first < key; });
    // The search gives the first entry not below the name, which may be another one: "colour"
    // lands on "direction" and so has to be turned into OtherName.
    return found != codes.end() && found->first == name ? found->second : OtherName;
}

// The left longhand of a four-value shorthand; margin for a name not listed.
Property fourValueGroup(int code)
{
    switch (code) {
    case Padding:
        return Declarations::PaddingLeft;
    case BorderStyle:
        return Declarations::BorderLeftStyle;
    case BorderWidth:
        return Declarations::BorderLeftWidth;
    case BorderColor:
        return Declarations::BorderLeftColor;
    default:
        return Declarations::MarginLeft;
    }
}

Property side(Property left, int offset)
{
    // Relies on the four longhands of a group being consecutive, in the order left, top, right,
    // bottom: BorderLeftWidth plus 2 is BorderRightWidth.
    return static_cast<Property>(left + offset);
}

struct BoxProperty {
    Property property;
    TextStyle::Style style;
};

constexpr BoxProperty boxProperties[] = {
    {Declarations::PaddingLeft, TextStyle::PADDING_LEFT},
    {Declarations::PaddingTop, TextStyle::PADDING_TOP},
    {Declarations::PaddingRight, TextStyle::PADDING_RIGHT},
    {Declarations::PaddingBottom, TextStyle::PADDING_BOTTOM},
    {Declarations::MarginLeft, TextStyle::MARGIN_LEFT},
    {Declarations::MarginTop, TextStyle::MARGIN_TOP},
    {Declarations::MarginRight, TextStyle::MARGIN_RIGHT},
    {Declarations::MarginBottom, TextStyle::MARGIN_BOTTOM},
    {Declarations::TextIndent, TextStyle::TEXT_INDENT},
    {Declarations::Width, TextStyle::WIDTH},
    {Declarations::Height, TextStyle::HEIGHT},
    {Declarations::BorderLeftWidth, TextStyle::BORDER_LEFT_WIDTH},
    {Declarations::BorderTopWidth, TextStyle::BORDER_TOP_WIDTH},
    {Declarations::BorderRightWidth, TextStyle::BORDER_RIGHT_WIDTH},
    {Declarations::BorderBottomWidth, TextStyle::BORDER_BOTTOM_WIDTH},
};
// Index of the BorderLeftWidth row, after four paddings, four margins, indent, width and height.
// The border widths have to stay last, since createTextStyle() walks from here to the end of the
// table.
constexpr std::size_t FirstBorderWidthRow = 11;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isBorderStyle(std::string_view piece)
{
    static constexpr std::string_view keywords[] = {"solid", "dashed", "dotted", "double", "groove",
                                                    "ridge", "inset",  "outset", "inherit"};
    return std::find(std::begin(keywords), std::end(keywords), piece) != std::end(keywords);
}

bool isBorderColor(std::string_view piece)
{
    // Reads the first byte unchecked, so the piece must not be empty; parseBorder() skips empty
    // pieces before asking.
    return piece[0] == '#' || piece == "transparent" ||
           (piece.size() > 3 && (piece.compare(0, 3, "rgb") == 0 || piece.compare(0, 3, "RGB") == 0));
}

// The piece of text up to the next separator at or after start, which then
// moves past that separator; npos once the last piece is taken.
std::string_view nextPiece(std::string_view text, char separator, std::size_t& start)
{
    // With "a,b" and start 0 the piece is "a" and start becomes 2; the next call returns "b" and
    // sets npos. A trailing separator gives one last empty piece. Callers must stop at npos,
    // because substr() would throw on it.
    const std::size_t found = text.find(separator, start);
    const std::string_view piece = text.substr(start, found == std::string_view::npos ? found : found - start);
    start = found == std::string_view::npos ? found : found + 1;
    return piece;
}

// For an at-rule with a block ("@media print", "@font-face"...): whether the
// rules inside it apply: those of media that include the reading window, of
// "@supports not" and of a layer; the blocks of the other at-rules hold no
// rules for the page.
bool blockRulesApply(std::string_view prelude)
{
    // Held in a named string because the views below point into it.
    const std::string text = UnicodeUtil::toLower(std::string(prelude));
    const std::string_view rule(text);
    // Begins at 1 to pass the '@' and stops at '(' too, since "@media(" needs no space. Without a
    // separator the name runs to the end of the text.
    const std::size_t nameEnd = std::min(rule.find_first_of(" \t\r\n(", 1), rule.size());
    const std::string_view name = rule.substr(1, nameEnd - 1);
    const std::string_view rest = StringService::strippedOfWhiteSpaces(rule.substr(nameEnd));
    if (name == "media") {
        return StyleSheetParser::mediaApplies(rest);
    }
    // The reader meets almost no condition a sheet tests for: the rules
    // written for readers that lack a feature hold.
    if (name == "supports") {
        return rest.compare(0, 3, "not") == 0;
    }
    return name == "layer";
}

// The brace that closes the block opened at open, or null when the text ends first.
const char* blockEnd(const char* open, const char* end)
{
    int depth = 0;
    // For "@media print{p{color:red}}" the depth goes 1, 2, 1, 0, so the second closing brace is
    // returned. The walk has to start on the opening brace itself for the count to begin at 1.
    for (const char* at = open; at != end; ++at) {
        if (*at == '{') {
            ++depth;
        } else if (*at == '}' && --depth == 0) {
            return at;
        }
    }
    return nullptr;
}

// The declared longhands, in property order, into a map that keeps what it has.
void copyInto(const Declarations& declarations, StyleSheetParser::DeclarationMap& map)
{
    for (int index = 0; index < Declarations::PropertyCount; ++index) {
        const auto property = static_cast<Property>(index);
        if (declarations.declares(property)) {
            map.emplace(propertyNames[index], std::string(declarations[property]));
        }
    }
}

} // namespace

StyleSheetParser::StyleSheetParser() : logger(LogInstanceProducer::Instance()->create()) {}

std::unique_ptr<StyleSheetParser::StyleList> StyleSheetParser::parseString(const char* text, unsigned long length,
                                                                           StyleMap& styles) const
{
    StringInputStream stream(text, length);
    return parseStream(&stream, styles);
}

std::unique_ptr<StyleSheetParser::StyleList> StyleSheetParser::parseStream(InputStream* stream, StyleMap& styles) const
{
    CSSInputStream commentFree(stream);
    // The early returns need no close() of their own, as the destructor of commentFree closes the
    // stream.
    if (!commentFree.open()) {
        return nullptr;
    }
    // Comment removal only shortens the text: a sheet of known size needs no
    // more room than its own bytes (every open of a book reads all its sheets).
    const std::size_t size = commentFree.sizeOfOpened();
    // A size of 0 counts as unknown and gets the full MaxSheetSize. A larger sheet is cut there,
    // and parse() then drops a rule left without its closing brace.
    const std::size_t room = size > 0 && size < MaxSheetSize ? size : MaxSheetSize;
    std::unique_ptr<char[]> buffer(new char[room]);
    const std::size_t count = commentFree.read(buffer.get(), room);
    // Null stands for a sheet that did not open or gave no bytes; one that has text but no rules
    // gives an empty list instead.
    if (count == 0) {
        return nullptr;
    }
    auto list = std::make_unique<StyleList>(parse(buffer.get(), static_cast<int>(count), styles));
    commentFree.close();
    return list;
}

StyleSheetParser::StyleList StyleSheetParser::parse(const char* text, int length, StyleMap& styles) const
{
    StyleList list;
    if (text == nullptr || length <= 0) {
        return list;
    }
    const char* const end = text + length;
    const char* scan = text;
    while (true) {
        const char* open = static_cast<const char*>(std::memchr(scan, '{', end - scan));
        if (open == nullptr) {
            break;
        }
        // This brace ends a plain rule. For an at-rule with nested rules it is an inner one, which
        // is why that case sets scan anew below.
        const char* close = static_cast<const char*>(std::memchr(open + 1, '}', end - open - 1));
        if (close == nullptr) {
            break; // a rule without its closing brace is dropped
        }
        // The selector follows the nearest ';', '{', '}' or "*/" before the brace
        // (never the first byte). The previous rule's '}', or the '{' of the
        // at-rule block it begins, bounds this walk, so the whole pass stays linear.
        std::size_t selectorStart = static_cast<std::size_t>(open - text);
        // Staying above 1 keeps the look two bytes back within the text. In "@import x;p{" the
        // brace is at 11 and the walk halts at 10, just after the ';', leaving "p".
        while (selectorStart > 1) {
            const char c = text[selectorStart - 1];
            if (c == ';' || c == '{' || c == '}' || (c == '/' && text[selectorStart - 2] == '*')) {
                break;
            }
            --selectorStart;
        }
        // Reaching 1 means that nothing bounded the selector, so the first byte belongs to it too.
        if (selectorStart == 1) {
            selectorStart = 0;
        }
        const std::string_view selector =
            StringService::strippedOfWhiteSpaces(std::string_view(text + selectorStart, open - text - selectorStart));
        scan = close + 1;
        if (!selector.empty() && selector[0] == '@') {
            // The rules of a block that applies are read as the sheet's own
            // (its closing brace then ends nothing); any other block is passed over whole.
            if (blockRulesApply(selector)) {
                // Resumes just inside the block, so an at-rule nested in it is tested in its turn.
                scan = open + 1;
            } else if (const char* blockClose = blockEnd(open, end); blockClose != nullptr) {
                scan = blockClose + 1;
            } else {
                // The block runs to the end of the text, so no rule can follow it; those found so
                // far are kept.
                break;
            }
            continue;
        }

        // Tested after the at-rules, which therefore do not count towards the limit.
        if (list.size() == MaxRules) {
            logger->print("StyleSheetParser", "too many rules, the rest of the sheet is ignored after rule",
                          static_cast<int>(MaxRules));
            break;
        }
        Declarations declarations;
        addDeclarations(std::string_view(open + 1, close - open - 1), false, declarations);
        list.push_back(createTextStyle(declarations));
        TextStyle* style = list.back().get();
        std::size_t next = 0;
        while (next != std::string_view::npos) {
            const std::string_view name = StringService::strippedOfWhiteSpaces(nextPiece(selector, ',', next));
            // The first rule for a name wins: a later one leaves the entry alone, though its style
            // still joins the list. With "h1, h2" both names point at one style.
            styles.try_emplace(std::string(name), style);
        }
    }
    return list;
}

void StyleSheetParser::addDeclarations(std::string_view body, bool inlineStyle, Declarations& declarations)
{
    std::size_t next = 0;
    while (next != std::string_view::npos) {
        const std::string_view declaration = nextPiece(body, ';', next);
        const std::size_t colon = declaration.find(':');
        // Exactly one colon is required, which also skips the empty piece after a trailing ';'.
        if (colon == std::string_view::npos || declaration.find(':', colon + 1) != std::string_view::npos) {
            continue;
        }
        const std::string_view name = StringService::strippedOfWhiteSpaces(declaration.substr(0, colon));
        std::string_view text = StringService::strippedOfWhiteSpaces(declaration.substr(colon + 1));
        // "!important" weighs a declaration against other rules, which one rule
        // per selector never meets: the value is what stands before it.
        if (const std::size_t bang = text.find('!'); bang != std::string_view::npos) {
            text = StringService::strippedOfWhiteSpaces(text.substr(0, bang));
        }
        // Longhands are stored as they stand, for inline styles too. Of the shorthands, an inline
        // style expands only margin and padding; the border ones are expanded for sheet rules
        // alone.
        const int code = nameCode(name);
        if (code < Declarations::PropertyCount) {
            declarations.add(static_cast<Property>(code), text);
        } else if (code == Margin || code == Padding ||
                   (!inlineStyle && (code == BorderStyle || code == BorderWidth || code == BorderColor))) {
            parseFourValue(declarations, name, text);
        } else if (!inlineStyle && code >= Border && code <= BorderBottom) {
            parseBorder(name, text, declarations);
        }
        // Any other name cannot change a style.
    }
}

void StyleSheetParser::parseFourValue(DeclarationMap& declarations, const std::string& name, const std::string& value)
{
    // A scratch set lets both overloads share one expansion; copyInto() then settles what the map
    // takes.
    Declarations expanded;
    parseFourValue(expanded, name, value);
    copyInto(expanded, declarations);
}

void StyleSheetParser::parseFourValue(Declarations& declarations, std::string_view name, std::string_view value)
{
    if (value.empty()) {
        return;
    }
    // Split at single spaces, so empty pieces count.
    std::string_view pieces[4];
    std::size_t count = 0;
    std::size_t next = 0;
    while (next != std::string_view::npos) {
        // Tested before the next split, so a fifth piece drops the whole shorthand while nothing
        // has been added yet.
        if (count == 4) {
            return;
        }
        pieces[count++] = nextPiece(value, ' ', next);
    }
    std::string_view left;
    std::string_view top;
    std::string_view right;
    std::string_view bottom;
    // CSS lists the sides clockwise from the top: "1px 2px 3px" gives top 1px, left and right 2px,
    // bottom 3px. The split yields at least one piece, so the default case means four.
    switch (count) {
    case 1:
        left = top = right = bottom = pieces[0];
        break;
    case 2:
        left = right = pieces[1];
        top = bottom = pieces[0];
        break;
    case 3:
        left = right = pieces[1];
        top = pieces[0];
        bottom = pieces[2];
        break;
    default:
        left = pieces[3];
        top = pieces[0];
        right = pieces[1];
        bottom = pieces[2];
        break;
    }
    const Property group = fourValueGroup(nameCode(name));
    declarations.add(side(group, 0), left);
    declarations.add(side(group, 1), top);
    declarations.add(side(group, 2), right);
    declarations.add(side(group, 3), bottom);
}

void StyleSheetParser::parseBorder(const std::string& name, const std::string& value, DeclarationMap& declarations)
{
    Declarations expanded;
    parseBorder(name, value, expanded);
    copyInto(expanded, declarations);
}

void StyleSheetParser::parseBorder(std::string_view name, std::string_view value, Declarations& declarations)
{
    const int code = nameCode(name);
    if (code < Border || code > BorderBottom) {
        return;
    }
    // Sides are numbered left, top, right, bottom, as the longhands are.
    const int firstSide = code == Border ? 0 : code - BorderLeft;
    // For border-right the code is BorderLeft + 2, so the range is 2 to 2 and one side is set;
    // plain border covers 0 to 3.
    const int lastSide = code == Border ? 3 : firstSide;
    std::size_t next = 0;
    while (next != std::string_view::npos) {
        const std::string_view piece = nextPiece(value, ' ', next);
        if (piece.empty()) {
            continue;
        }
        // The look of a piece decides its kind, so the order within the value is free: "1px solid
        // #000" and "solid #000 1px" give the same longhands. A piece of none of these kinds is
        // passed over.
        Property kind;
        if (isBorderStyle(piece)) {
            kind = Declarations::BorderLeftStyle;
        } else if (isDigit(piece[0])) {
            kind = Declarations::BorderLeftWidth;
        } else if (isBorderColor(piece)) {
            kind = Declarations::BorderLeftColor;
        } else {
            continue;
        }
        for (int index = firstSide; index <= lastSide; ++index) {
            declarations.add(side(kind, index), piece);
        }
    }
}

// Converts the longhands group by group, driven by tables that say where a value goes. Font size
// and line height stand apart because pixel values are replaced there.
std::unique_ptr<TextStyle> StyleSheetParser::createTextStyle(const Declarations& declarations)
{
    // Ties a property to the int field it sets and to the function that turns its text into that
    // int, so one loop serves fields with different keywords.
    struct KeywordProperty {
        Property property;
        int TextStyle::*field;
        int (*code)(const std::string&);
    };
    static const KeywordProperty keywordProperties[] = {
        {Declarations::TextAlign, &TextStyle::textAlignment, TextStyle::getTextAlignment},
        {Declarations::TextDecoration, &TextStyle::textDecoration, TextStyle::getTextDecoration},
        {Declarations::VerticalAlign, &TextStyle::verticalAlign, TextStyle::getVerticalAlign},
        {Declarations::FontWeight, &TextStyle::fontWeight, TextStyle::getFontWeight},
        {Declarations::FontStyle, &TextStyle::fontStyle, TextStyle::getFontStyle},
        {Declarations::ListStyleType, &TextStyle::listStyleType, TextStyle::getListStyleType},
        {Declarations::Display, &TextStyle::display, TextStyle::getDisplay},
        {Declarations::WhiteSpace, &TextStyle::whiteSpace, TextStyle::getWhiteSpace},
        {Declarations::Direction, &TextStyle::direction, TextStyle::getDirection},
        {Declarations::BorderLeftStyle, &TextStyle::borderLeftStyle, TextStyle::getBorderStyle},
        {Declarations::BorderTopStyle, &TextStyle::borderTopStyle, TextStyle::getBorderStyle},
        {Declarations::BorderRightStyle, &TextStyle::borderRightStyle, TextStyle::getBorderStyle},
        {Declarations::BorderBottomStyle, &TextStyle::borderBottomStyle, TextStyle::getBorderStyle},
    };
    static const std::pair<Property, std::string TextStyle::*> colourProperties[] = {
        {Declarations::BorderLeftColor, &TextStyle::borderLeftColor},
        {Declarations::BorderTopColor, &TextStyle::borderTopColor},
        {Declarations::BorderRightColor, &TextStyle::borderRightColor},
        {Declarations::BorderBottomColor, &TextStyle::borderBottomColor},
        {Declarations::Color, &TextStyle::color},
        {Declarations::BackgroundColor, &TextStyle::backgrondColor},
    };

    // An empty or undeclared value leaves a field as a new style has it: every
    // converter below gives that for the empty text.
    auto style = std::make_unique<TextStyle>();
    for (const KeywordProperty& property : keywordProperties) {
        const std::string_view text = declarations[property.property];
        if (!text.empty()) {
            (*style).*property.field = property.code(std::string(text));
        }
    }
    // Border widths above 0 first; a width of 0 or "auto" is stored with the box properties.
    for (auto row = std::begin(boxProperties) + FirstBorderWidthRow; row != std::end(boxProperties); ++row) {
        const std::string_view text = declarations[row->property];
        if (!text.empty()) {
            const TextStyle::Unit width = TextStyle::parserValue(std::string(text));
            if (width.value > 0.0) {
                style->unitStyles.emplace(row->style, width);
            }
        }
    }
    for (const auto& [property, field] : colourProperties) {
        const std::string_view text = declarations[property];
        if (!text.empty()) {
            (*style).*field = TextStyle::loadColorValue(std::string(text));
        }
    }
    const std::string_view image = declarations[Declarations::BackgroundImage];
    if (!image.empty()) {
        style->backgroundImage = url2FullPath(std::string(image));
    }

    // Font sizes are kept relative: keywords and pixel sizes become multiples
    // of the reader's base size.
    std::string fontSize(declarations[Declarations::FontSize]);
    // Turns ".8em" into "0.8em"; the digit test below would otherwise take it for a keyword.
    if (!fontSize.empty() && fontSize[0] == '.') {
        fontSize.insert(0, 1, '0');
    }
    // Text that does not begin with a digit is looked up as a keyword, and the "em" added to the
    // result lets parserValue() read it like a declared size.
    if (!fontSize.empty() && !isDigit(fontSize[0])) {
        fontSize = TextStyle::getFontSize(fontSize) + "em";
    }
    TextStyle::Unit size = TextStyle::parserValue(fontSize);
    // The number of a pixel size is not kept: "12px" and "40px" both end as 1.0 EM_100.
    if (size.unit == TextStyle::PIXEL) {
        size = TextStyle::Unit(1.0, TextStyle::EM_100);
    }
    // Stored for a rule without a font size too, unlike the line height below, which is left out
    // when undeclared.
    style->unitStyles.emplace(TextStyle::FONT_SIZE, size);

    const std::string_view lineHeight = declarations[Declarations::LineHeight];
    if (!lineHeight.empty()) {
        TextStyle::Unit height = TextStyle::parserValue(std::string(lineHeight));
        // Same treatment as the font size: a height in pixels becomes 1.0 EM_100, whatever its
        // number.
        if (height.unit == TextStyle::PIXEL) {
            height = TextStyle::Unit(1.0, TextStyle::EM_100);
        }
        style->unitStyles.emplace(TextStyle::LINE_HEIGHT, height);
    }

    // Meets the border width rows a second time, with the same text and so the same value as in
    // the pass above.
    for (const BoxProperty& row : boxProperties) {
        const std::string_view view = declarations[row.property];
        if (view.empty()) {
            continue;
        }
        const std::string text(view);
        // "auto" is stored as -100 pixels. A declared length cannot be mistaken for it, since
        // negative ones such as "-100px" are dropped next.
        const TextStyle::Unit length =
            text == "auto" ? TextStyle::Unit(-100.0, TextStyle::PIXEL) : TextStyle::parserValue(text);
        if (text != "auto" && length.value < 0.0) {
            continue;
        }
        style->unitStyles.emplace(row.style, length);
    }
    return style;
}

std::string StyleSheetParser::url2FullPath(const std::string& value)
{
    std::string reference = value;
    // The shortest match, "url()", has 5 bytes and leaves an empty reference. A value without the
    // wrapper goes on to the quote step as it is.
    if (reference.size() >= 5 && reference.compare(0, 4, "url(") == 0 && reference.back() == ')') {
        reference = reference.substr(4, reference.size() - 5);
    }
    // Needs two bytes, or a lone quote would count as both the opening and the closing one. From
    // "url('a.png')" the step above leaves 'a.png' and this one a.png.
    if (reference.size() >= 2 && (reference[0] == '\'' || reference[0] == '"') && reference.back() == reference[0]) {
        reference = reference.substr(1, reference.size() - 2);
    }
    return MiscUtil::decodeHtmlURL(reference);
}

bool StyleSheetParser::mediaApplies(std::string_view queries)
{
    // The pieces below are views into this lowered copy, so it has to outlive the loop.
    const std::string list = UnicodeUtil::toLower(std::string(queries));
    // A block with no query at all, as in "@media {", applies.
    if (StringService::strippedOfWhiteSpaces(list).empty()) {
        return true;
    }
    std::size_t next = 0;
    while (next != std::string_view::npos) {
        std::string_view query = StringService::strippedOfWhiteSpaces(nextPiece(list, ',', next));
        bool negated = false;
        // The space in each word keeps a type that merely begins with the same letters whole.
        // "only" leaves the outcome as it is; "not" turns it round.
        for (const std::string_view word : {std::string_view("only "), std::string_view("not ")}) {
            if (query.compare(0, word.size(), word) == 0) {
                negated = word[0] == 'n';
                query = StringService::strippedOfWhiteSpaces(query.substr(word.size()));
            }
        }
        const std::size_t typeEnd = query.find_first_of(" \t\r\n(");
        const std::string_view type = query.substr(0, typeEnd);
        // Feature tests are not evaluated: a '(' anywhere in the query makes this false, as in
        // "screen and (min-width:600px)".
        const bool window = (type.empty() || type == "screen" || type == "all") &&
                            query.find('(') == std::string_view::npos;
        // "not print" holds, with window false and negated true; "not screen" has both true and
        // fails. One query that holds is enough for the whole list.
        if (window != negated) {
            return true;
        }
    }
    return false;
}
