#include "core/parse/xhtml/XHTMLTagFontAction.h"

#include "core/parse/xhtml/XHTMLParser.h"

#include <cstdlib>

double XHTMLTagFontAction::sizeFactor(const char* size)
{
    static const double factors[] = {0.7, 0.8, 0.9, 1.0, 1.3, 1.5, 1.8};
    // strtol as atoi reads it ("+1" is 1), without atoi's overflow.
    const long n = std::strtol(size, nullptr, 10);
    return n >= 1 && n <= 7 ? factors[n - 1] : 1.0;
}

void XHTMLTagFontAction::doAtStart(XHTMLParser& parser, const char** attributes)
{
    if (TextStyle* own = parser.getCurrentStyle()) {
        const char* size = XMLParser::attributeValue(attributes, "size");
        if (size != nullptr && *size != '\0') {
            own->unitStyles[TextStyle::FONT_SIZE] = TextStyle::Unit(sizeFactor(size), TextStyle::EM_100);
        }
        const char* color = XMLParser::attributeValue(attributes, "color");
        if (color != nullptr && *color != '\0') {
            own->color = color;
        }
    }
    startHtmlTagHandler(parser);
}
