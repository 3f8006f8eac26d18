/*
 * Keeps the action enabled whatever reading state the parser is in.
 */
#include "core/parse/xhtml/XHTMLGlobalTagAction.h"

bool XHTMLGlobalTagAction::isEnabled(XHTMLReadingState)
{
    return true;
}
