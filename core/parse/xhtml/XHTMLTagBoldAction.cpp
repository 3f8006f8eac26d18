/*
 * Writes the weight into the element's current style first, because startHtmlTagHandler builds the
 * run's style after that.
 */
#include "core/parse/xhtml/XHTMLTagBoldAction.h"

#include "core/parse/xhtml/XHTMLParser.h"

namespace {

const int Bolder = 2;

} // namespace

void XHTMLTagBoldAction::doAtStart(XHTMLParser& parser, const char**)
{
    if (TextStyle* own = parser.getCurrentStyle()) {
        own->fontWeight = Bolder;
    }
    startHtmlTagHandler(parser);
}
