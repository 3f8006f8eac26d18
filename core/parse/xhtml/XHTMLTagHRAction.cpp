/*
 * Draws a rule as an ordinary paragraph: the gaps in its resolved style are filled with defaults,
 * then the paragraph begins. The inherited doAtEnd closes it.
 */
#include "core/parse/xhtml/XHTMLTagHRAction.h"

#include "core/parse/xhtml/XHTMLParser.h"

namespace {

const int Solid = 4;
const char* const Black = "#000000";

void setBorderWidth(TextStyle& style, TextStyle::Style key)
{
    // The lookup inserts the width when the style has none. A value of 0 or less becomes 1 px; a
    // positive one keeps its unit.
    TextStyle::Unit& width = style.unitStyles[key];
    if (width.value <= 0) {
        width = TextStyle::Unit(1.0, TextStyle::PIXEL);
    }
}

void setBorder(int& borderStyle, std::string& color)
{
    if (borderStyle == 0) {
        borderStyle = Solid;
    }
    if (color.empty()) {
        color = Black;
    }
}

} // namespace

void XHTMLTagHRAction::applyRuleStyle(TextStyle& style)
{
    // A height is missing when absent, or when it is 0 with an undefined unit. A 0 with a real
    // unit is kept.
    const auto height = style.unitStyles.find(TextStyle::HEIGHT);
    if (height == style.unitStyles.end() ||
        (height->second.value == 0 && height->second.unit == TextStyle::UNDEFINED)) {
        style.unitStyles[TextStyle::HEIGHT] = TextStyle::Unit(2.0, TextStyle::PIXEL);
    }
    // Must follow the height default: an unstyled rule then gets 2 px for both.
    style.unitStyles[TextStyle::FONT_SIZE] = style.unitStyles[TextStyle::HEIGHT];
    setBorder(style.borderLeftStyle, style.borderLeftColor);
    setBorder(style.borderTopStyle, style.borderTopColor);
    setBorder(style.borderRightStyle, style.borderRightColor);
    setBorder(style.borderBottomStyle, style.borderBottomColor);
    setBorderWidth(style, TextStyle::BORDER_LEFT_WIDTH);
    setBorderWidth(style, TextStyle::BORDER_TOP_WIDTH);
    setBorderWidth(style, TextStyle::BORDER_RIGHT_WIDTH);
    setBorderWidth(style, TextStyle::BORDER_BOTTOM_WIDTH);
    style.backgrondColor = style.color.empty() ? "grey" : style.color;
}

void XHTMLTagHRAction::doAtStart(XHTMLParser& parser, const char**)
{
    std::unique_ptr<TextStyle> style = parser.makeStyle();
    applyRuleStyle(*style);
    parser.beginTextParagraph(kind, style.get());
}
