#include "core/parse/xhtml/XHTMLTag_UPDOWNText_Action.h"

#include "core/parse/xhtml/XHTMLParser.h"

namespace {

const TextType SupKind = 19;
const int AlignSub = 2;
const int AlignSuper = 3;
// Single precision on purpose: the block data prints the value as stored.
const float SmallSize = 0.7f;

} // namespace

void XHTMLTag_UPDOWNText_Action::doAtStart(XHTMLParser& parser, const char**)
{
    if (TextStyle* own = parser.getCurrentStyle()) {
        if (own->verticalAlign == 0) {
            own->verticalAlign = kind == SupKind ? AlignSuper : AlignSub;
        }
        own->unitStyles[TextStyle::FONT_SIZE] = TextStyle::Unit(SmallSize, TextStyle::EM_100);
    }
    startHtmlTagHandler(parser);
}
