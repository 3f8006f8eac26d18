/*
 * Wraps a paragraph action in the parser's preformatted flag, set before the paragraph begins and
 * cleared before it ends.
 */
#include "core/parse/xhtml/XHTMLTagPreAction.h"

#include "core/parse/xhtml/XHTMLParser.h"

void XHTMLTagPreAction::doAtStart(XHTMLParser& parser, const char** attributes)
{
    parser.setPreformatted(true);
    paragraph.doAtStart(parser, attributes);
}

void XHTMLTagPreAction::doAtEnd(XHTMLParser& parser)
{
    parser.setPreformatted(false);
    paragraph.doAtEnd(parser);
}
