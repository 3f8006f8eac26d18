#include "core/parse/xhtml/XHTMLTagBRAction.h"

#include "core/parse/xhtml/XHTMLParser.h"

void XHTMLTagBRAction::doAtEnd(XHTMLParser& parser)
{
    endHtmlTagHandler(parser);
    parser.markLineStart();
}
