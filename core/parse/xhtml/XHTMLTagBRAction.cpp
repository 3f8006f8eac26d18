/*
 * Queues the line break when the element ends; its start does nothing.
 */
#include "core/parse/xhtml/XHTMLTagBRAction.h"

#include "core/parse/xhtml/XHTMLParser.h"

void XHTMLTagBRAction::doAtStart(XHTMLParser&, const char**)
{
}

void XHTMLTagBRAction::doAtEnd(XHTMLParser& parser)
{
    parser.breakLineBeforeNextText();
}
