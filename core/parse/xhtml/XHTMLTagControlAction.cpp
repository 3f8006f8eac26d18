/*
 * Opens and closes an inline run by one of two routes: through the parser's recording while it
 * captures, or straight to the reader. On the reader route both ends flush the pending text first,
 * so that text keeps the kind it was read under.
 */
#include "core/parse/xhtml/XHTMLTagControlAction.h"

#include "core/parse/page/BookReader.h"
#include "core/parse/xhtml/XHTMLParser.h"

void XHTMLTagControlAction::doAtStart(XHTMLParser& parser, const char**)
{
    startHtmlTagHandler(parser);
}

void XHTMLTagControlAction::doAtEnd(XHTMLParser& parser)
{
    endHtmlTagHandler(parser);
}

void XHTMLTagControlAction::startHtmlTagHandler(XHTMLParser& parser)
{
    if (parser.isCapturing()) {
        parser.startHtmlTagHandler(kind, parser.makeStyle(), HtmlElement::CommonHtmlType);
        return;
    }
    const std::unique_ptr<TextStyle> style = parser.makeStyle();
    BookReader& reader = parser.getReader();
    reader.addDataToPageService();
    reader.flushTextBuffer();
    reader.startTextType(kind);
    reader.addStyle(style.get(), true);
}

void XHTMLTagControlAction::endHtmlTagHandler(XHTMLParser& parser)
{
    // True means the parser has taken the end itself, so the reader must not be given one too.
    if (parser.endHtmlTagHandler(HtmlElement::CommonEndHtmlType)) {
        return;
    }
    BookReader& reader = parser.getReader();
    reader.addDataToPageService();
    reader.flushTextBuffer();
    reader.endTextType(kind);
}
