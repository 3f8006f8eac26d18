/*
 * Gathers the text of a style element in the parser's buffer, hands it over as a style sheet at
 * the end tag and goes back to the earlier reading state.
 */
#include "core/parse/xhtml/XHTMLTagStyleAction.h"

#include "core/parse/xhtml/XHTMLParser.h"

void XHTMLTagStyleAction::doAtStart(XHTMLParser& parser, const char**)
{
    // A repeated start keeps the state saved first, so the end cannot return to XHTML_READ_STYLE.
    if (parser.getReadingState() != XHTML_READ_STYLE) {
        parser.setStateBeforeStyle(parser.getReadingState());
    }
    parser.setReadingState(XHTML_READ_STYLE);
    parser.getStyleText().clear();
}

void XHTMLTagStyleAction::doAtEnd(XHTMLParser& parser)
{
    if (parser.getReadingState() != XHTML_READ_STYLE) {
        return;
    }
    parser.addInlineStyleSheet(parser.getStyleText());
    parser.getStyleText().clear();
    parser.setReadingState(parser.getStateBeforeStyle());
}
