/*
 * Starts a paragraph in the recording while capturing, otherwise directly. At the end, the result
 * of endHtmlTagHandler decides whether the parser still has to close a paragraph.
 */
#include "core/parse/xhtml/XHTMLTagParagraphAction.h"

#include "core/parse/xhtml/XHTMLParser.h"

void XHTMLTagParagraphAction::doAtStart(XHTMLParser& parser, const char**)
{
    if (parser.isCapturing()) {
        parser.startHtmlParagraph(kind, parser.makeStyle());
        return;
    }
    parser.beginTextParagraph(kind, parser.makeStyle().get());
}

void XHTMLTagParagraphAction::doAtEnd(XHTMLParser& parser)
{
    if (!parser.endHtmlTagHandler(HtmlElement::ParagraphEndHtmlType)) {
        parser.endParagraph();
    }
}
