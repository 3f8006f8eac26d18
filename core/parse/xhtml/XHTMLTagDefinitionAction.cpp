/*
 * Asks for a line break only when the current line already holds text; the end does nothing.
 */
#include "core/parse/xhtml/XHTMLTagDefinitionAction.h"

#include "core/parse/xhtml/XHTMLParser.h"

void XHTMLTagDefinitionAction::doAtStart(XHTMLParser& parser, const char**)
{
    if (parser.hasTextSinceLineStart()) {
        parser.breakLineBeforeNextText();
    }
}

void XHTMLTagDefinitionAction::doAtEnd(XHTMLParser&)
{
}
