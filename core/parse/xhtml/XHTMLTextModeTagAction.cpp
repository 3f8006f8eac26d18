/*
 * Gives subclasses empty start and end handlers and enables them in the body state only.
 */
#include "core/parse/xhtml/XHTMLTextModeTagAction.h"

void XHTMLTextModeTagAction::doAtStart(XHTMLParser&, const char**)
{
}

void XHTMLTextModeTagAction::doAtEnd(XHTMLParser&)
{
}

bool XHTMLTextModeTagAction::isEnabled(XHTMLReadingState state)
{
    return state == XHTML_READ_BODY;
}
