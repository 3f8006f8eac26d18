/*
 * Writes italic into the element's current style first, because startHtmlTagHandler builds the
 * run's style after that.
 */
#include "core/parse/xhtml/XHTMLTagItalcAction.h"

#include "core/parse/xhtml/XHTMLParser.h"

namespace {

const int Italic = 1;

} // namespace

void XHTMLTagItalcAction::doAtStart(XHTMLParser& parser, const char**)
{
    if (TextStyle* own = parser.getCurrentStyle()) {
        own->fontStyle = Italic;
    }
    startHtmlTagHandler(parser);
}
