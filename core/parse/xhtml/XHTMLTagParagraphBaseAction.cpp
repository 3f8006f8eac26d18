/*
 * Closes the paragraph for derived actions that keep this end.
 */
#include "core/parse/xhtml/XHTMLTagParagraphBaseAction.h"

#include "core/parse/xhtml/XHTMLParser.h"

void XHTMLTagParagraphBaseAction::doAtEnd(XHTMLParser& parser)
{
    parser.endParagraph();
}
