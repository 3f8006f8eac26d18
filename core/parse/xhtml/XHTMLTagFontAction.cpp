/*
 * Copies the size and color attributes into the element's current style before the run opens,
 * since the run's style is built after that.
 */
#include "core/parse/xhtml/XHTMLTagFontAction.h"

#include "core/parse/xhtml/AttributeNumber.h"
#include "core/parse/xhtml/XHTMLParser.h"

double XHTMLTagFontAction::sizeFactor(const char* size)
{
    static const double factors[] = {0.7, 0.8, 0.9, 1.0, 1.3, 1.5, 1.8};
    const int n = AttributeNumber::leading(size);
    // Size 5 picks factors[4], 1.3 em; 0, 8 or a negative number gives 1.0.
    return n >= 1 && n <= 7 ? factors[n - 1] : 1.0;
}

void XHTMLTagFontAction::doAtStart(XHTMLParser& parser, const char** attributes)
{
    if (TextStyle* own = parser.getCurrentStyle()) {
        if (const char* size = nonEmptyAttribute(attributes, "size")) {
            own->unitStyles[TextStyle::FONT_SIZE] = TextStyle::Unit(sizeFactor(size), TextStyle::EM_100);
        }
        if (const char* color = nonEmptyAttribute(attributes, "color")) {
            own->color = color;
        }
    }
    startHtmlTagHandler(parser);
}
