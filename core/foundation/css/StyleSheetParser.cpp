#include "core/foundation/css/StyleSheetParser.h"

#include "core/foundation/css/CSSInputStream.h"
#include "core/foundation/io/StringInputStream.h"
#include "core/foundation/log/LogInstanceProducer.h"
#include "core/foundation/text/StringService.h"
#include "core/foundation/xml/MiscUtil.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

struct BoxProperty {
    const char* name;
    TextStyle::Style style;
};

constexpr BoxProperty boxProperties[] = {
    {"padding-left", TextStyle::PADDING_LEFT},
    {"padding-top", TextStyle::PADDING_TOP},
    {"padding-right", TextStyle::PADDING_RIGHT},
    {"padding-bottom", TextStyle::PADDING_BOTTOM},
    {"margin-left", TextStyle::MARGIN_LEFT},
    {"margin-top", TextStyle::MARGIN_TOP},
    {"margin-right", TextStyle::MARGIN_RIGHT},
    {"margin-bottom", TextStyle::MARGIN_BOTTOM},
    {"text-indent", TextStyle::TEXT_INDENT},
    {"width", TextStyle::WIDTH},
    {"height", TextStyle::HEIGHT},
    {"border-left-width", TextStyle::BORDER_LEFT_WIDTH},
    {"border-top-width", TextStyle::BORDER_TOP_WIDTH},
    {"border-right-width", TextStyle::BORDER_RIGHT_WIDTH},
    {"border-bottom-width", TextStyle::BORDER_BOTTOM_WIDTH},
};
constexpr std::size_t FirstBorderWidthRow = 11;

// Groups of four longhands, each in the order left, top, right, bottom.
constexpr const char* fourValueProperties[] = {
    "margin-left",       "margin-top",       "margin-right",       "margin-bottom",
    "padding-left",      "padding-top",      "padding-right",      "padding-bottom",
    "border-left-style", "border-top-style", "border-right-style", "border-bottom-style",
    "border-left-width", "border-top-width", "border-right-width", "border-bottom-width",
    "border-left-color", "border-top-color", "border-right-color", "border-bottom-color",
};

// The one-side border shorthands, which also prefix their longhands.
const std::string borderSides[] = {"border-left", "border-top", "border-right", "border-bottom"};

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isBorderStyle(const std::string& piece)
{
    static const char* const keywords[] = {"solid", "dashed", "dotted", "double", "groove",
                                           "ridge", "inset",  "outset", "inherit"};
    for (const char* keyword : keywords) {
        if (piece == keyword) {
            return true;
        }
    }
    return false;
}

bool isBorderColor(const std::string& piece)
{
    return piece[0] == '#' || piece == "transparent" ||
           (piece.size() > 3 && (piece.compare(0, 3, "rgb") == 0 || piece.compare(0, 3, "RGB") == 0));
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
    if (!commentFree.open()) {
        return nullptr;
    }
    // Comment removal only shortens the text: a sheet of known size needs no
    // more room than its own bytes (every open of a book reads all its sheets).
    const std::size_t size = commentFree.sizeOfOpened();
    const std::size_t room = size > 0 && size < MaxSheetSize ? size : MaxSheetSize;
    std::unique_ptr<char[]> buffer(new char[room]);
    const std::size_t count = commentFree.read(buffer.get(), room);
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
    DeclarationMap declarations;
    const char* scan = text;
    while (true) {
        const char* open = static_cast<const char*>(std::memchr(scan, '{', end - scan));
        if (open == nullptr) {
            break;
        }
        const char* close = static_cast<const char*>(std::memchr(open + 1, '}', end - open - 1));
        if (close == nullptr) {
            break; // a rule without its closing brace is dropped
        }
        // The selector follows the nearest ';', '}' or "*/" before the brace (never
        // the first byte). The previous rule's '}' bounds this walk, so the whole
        // pass stays linear.
        std::size_t selectorStart = static_cast<std::size_t>(open - text);
        while (selectorStart > 1) {
            const char c = text[selectorStart - 1];
            if (c == ';' || c == '}' || (c == '/' && text[selectorStart - 2] == '*')) {
                break;
            }
            --selectorStart;
        }
        if (selectorStart == 1) {
            selectorStart = 0;
        }
        std::string selector(text + selectorStart, open);
        StringService::stripWhiteSpaces(selector);
        scan = close + 1;
        if (!selector.empty() && selector[0] == '@') {
            continue;
        }

        if (list.size() == MaxRules) {
            logger->print("StyleSheetParser", "too many rules, the rest of the sheet is ignored after rule",
                          static_cast<int>(MaxRules));
            break;
        }
        declarations.clear();
        addDeclarations(std::string(open + 1, close), false, declarations);
        list.push_back(createTextStyle(declarations));
        TextStyle* style = list.back().get();
        for (std::string& name : StringService::split(selector, ",", false)) {
            StringService::stripWhiteSpaces(name);
            styles.emplace(std::move(name), style);
        }
    }
    return list;
}

void StyleSheetParser::addDeclarations(const std::string& body, bool inlineStyle, DeclarationMap& declarations)
{
    for (const std::string& declaration : StringService::split(body, ";", false)) {
        std::vector<std::string> pieces = StringService::split(declaration, ":", false);
        if (pieces.size() != 2) {
            continue;
        }
        std::string& name = pieces[0];
        std::string& text = pieces[1];
        StringService::stripWhiteSpaces(name);
        StringService::stripWhiteSpaces(text);
        if (name == "margin" || name == "padding" ||
            (!inlineStyle && (name == "border-style" || name == "border-color" || name == "border-width"))) {
            parseFourValue(declarations, name, text);
        } else if (!inlineStyle && (name == "border" || name == "border-top" || name == "border-left" ||
                                    name == "border-right" || name == "border-bottom")) {
            parseBorder(name, text, declarations);
        } else {
            declarations.emplace(std::move(name), std::move(text));
        }
    }
}

void StyleSheetParser::parseFourValue(DeclarationMap& declarations, const std::string& name, const std::string& value)
{
    if (value.empty()) {
        return;
    }
    std::size_t group = 0;
    if (name == "padding") {
        group = 4;
    } else if (name == "border-style") {
        group = 8;
    } else if (name == "border-width") {
        group = 12;
    } else if (name == "border-color") {
        group = 16;
    }
    const std::vector<std::string> pieces = StringService::split(value, " ", false);
    const std::string* left;
    const std::string* top;
    const std::string* right;
    const std::string* bottom;
    switch (pieces.size()) {
    case 1:
        left = top = right = bottom = &pieces[0];
        break;
    case 2:
        left = right = &pieces[1];
        top = bottom = &pieces[0];
        break;
    case 3:
        left = right = &pieces[1];
        top = &pieces[0];
        bottom = &pieces[2];
        break;
    case 4:
        left = &pieces[3];
        top = &pieces[0];
        right = &pieces[1];
        bottom = &pieces[2];
        break;
    default:
        return;
    }
    declarations.emplace(fourValueProperties[group], *left);
    declarations.emplace(fourValueProperties[group + 1], *top);
    declarations.emplace(fourValueProperties[group + 2], *right);
    declarations.emplace(fourValueProperties[group + 3], *bottom);
}

void StyleSheetParser::parseBorder(const std::string& name, const std::string& value, DeclarationMap& declarations)
{
    std::size_t firstSide = 0;
    std::size_t lastSide = 3;
    if (name != "border") {
        const auto* found = std::find(std::begin(borderSides), std::end(borderSides), name);
        if (found == std::end(borderSides)) {
            return;
        }
        firstSide = lastSide = static_cast<std::size_t>(found - std::begin(borderSides));
    }
    for (const std::string& piece : StringService::split(value, " ", false)) {
        if (piece.empty()) {
            continue;
        }
        const char* kind;
        if (isBorderStyle(piece)) {
            kind = "-style";
        } else if (isDigit(piece[0])) {
            kind = "-width";
        } else if (isBorderColor(piece)) {
            kind = "-color";
        } else {
            continue;
        }
        for (std::size_t side = firstSide; side <= lastSide; ++side) {
            declarations.emplace(borderSides[side] + kind, piece);
        }
    }
}

std::unique_ptr<TextStyle> StyleSheetParser::createTextStyle(const DeclarationMap& declarations)
{
    struct KeywordProperty {
        const char* name;
        int TextStyle::*field;
        int (*code)(const std::string&);
    };
    static const KeywordProperty keywordProperties[] = {
        {"text-align", &TextStyle::textAlignment, TextStyle::getTextAlignment},
        {"text-decoration", &TextStyle::textDecoration, TextStyle::getTextDecoration},
        {"vertical-align", &TextStyle::verticalAlign, TextStyle::getVerticalAlign},
        {"font-weight", &TextStyle::fontWeight, TextStyle::getFontWeight},
        {"font-style", &TextStyle::fontStyle, TextStyle::getFontStyle},
        {"list-style-type", &TextStyle::listStyleType, TextStyle::getListStyleType},
        {"border-left-style", &TextStyle::borderLeftStyle, TextStyle::getBorderStyle},
        {"border-top-style", &TextStyle::borderTopStyle, TextStyle::getBorderStyle},
        {"border-right-style", &TextStyle::borderRightStyle, TextStyle::getBorderStyle},
        {"border-bottom-style", &TextStyle::borderBottomStyle, TextStyle::getBorderStyle},
    };
    static const std::pair<const char*, std::string TextStyle::*> colourProperties[] = {
        {"border-left-color", &TextStyle::borderLeftColor},
        {"border-top-color", &TextStyle::borderTopColor},
        {"border-right-color", &TextStyle::borderRightColor},
        {"border-bottom-color", &TextStyle::borderBottomColor},
        {"color", &TextStyle::color},
        {"background-color", &TextStyle::backgrondColor},
    };

    auto style = std::make_unique<TextStyle>();
    for (const KeywordProperty& property : keywordProperties) {
        (*style).*property.field = property.code(value(declarations, property.name));
    }
    // Border widths above 0 first; a width of 0 or "auto" is stored with the box properties.
    for (auto row = std::begin(boxProperties) + FirstBorderWidthRow; row != std::end(boxProperties); ++row) {
        const TextStyle::Unit width = TextStyle::parserValue(value(declarations, row->name));
        if (width.value > 0.0) {
            style->unitStyles.emplace(row->style, width);
        }
    }
    for (const auto& [name, field] : colourProperties) {
        (*style).*field = TextStyle::loadColorValue(value(declarations, name));
    }
    style->backgroundImage = url2FullPath(value(declarations, "background-image"));

    // Font sizes are kept relative: keywords and pixel sizes become multiples
    // of the reader's base size.
    std::string fontSize = value(declarations, "font-size");
    if (!fontSize.empty() && fontSize[0] == '.') {
        fontSize.insert(0, 1, '0');
    }
    if (!fontSize.empty() && !isDigit(fontSize[0])) {
        fontSize = TextStyle::getFontSize(fontSize) + "em";
    }
    TextStyle::Unit size = TextStyle::parserValue(fontSize);
    if (size.unit == TextStyle::PIXEL) {
        size = TextStyle::Unit(1.0, TextStyle::EM_100);
    }
    style->unitStyles.emplace(TextStyle::FONT_SIZE, size);

    const std::string& lineHeight = value(declarations, "line-height");
    if (!lineHeight.empty()) {
        TextStyle::Unit height = TextStyle::parserValue(lineHeight);
        if (height.unit == TextStyle::PIXEL) {
            height = TextStyle::Unit(1.0, TextStyle::EM_100);
        }
        style->unitStyles.emplace(TextStyle::LINE_HEIGHT, height);
    }

    for (const BoxProperty& property : boxProperties) {
        const std::string& text = value(declarations, property.name);
        if (text.empty()) {
            continue;
        }
        const TextStyle::Unit length =
            text == "auto" ? TextStyle::Unit(-100.0, TextStyle::PIXEL) : TextStyle::parserValue(text);
        if (text != "auto" && length.value < 0.0) {
            continue;
        }
        style->unitStyles.emplace(property.style, length);
    }
    return style;
}

std::string StyleSheetParser::url2FullPath(const std::string& value)
{
    std::string reference = value;
    if (reference.size() >= 5 && reference.compare(0, 4, "url(") == 0 && reference.back() == ')') {
        reference = reference.substr(4, reference.size() - 5);
    }
    if (reference.size() >= 2 && (reference[0] == '\'' || reference[0] == '"') && reference.back() == reference[0]) {
        reference = reference.substr(1, reference.size() - 2);
    }
    return MiscUtil::decodeHtmlURL(reference);
}

const std::string& StyleSheetParser::value(const DeclarationMap& declarations, std::string_view name)
{
    static const std::string empty;
    auto found = declarations.find(name);
    return found == declarations.end() ? empty : found->second;
}
