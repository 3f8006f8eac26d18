/*
 * Starts and ends a heading by one of three routes, tried in the same order at both ends: recorded
 * while capturing, a run inside a table, otherwise a paragraph of its own. Weight and size are set
 * after the style is resolved, so they replace what it held.
 */
#include "core/parse/xhtml/XHTMLTagHeadAction.h"

#include "core/parse/page/BookReader.h"
#include "core/parse/xhtml/XHTMLParser.h"

namespace {

const int Bolder = 2;

} // namespace

double XHTMLTagHeadAction::sizeFactor(TextType kind)
{
    static const double factors[] = {2.0, 1.8, 1.6, 1.4, 1.2, 1.0};
    // Kind 33 picks factors[2], 1.6 em; a kind outside 31 to 36 gives 1.0.
    return kind >= FirstKind && kind < FirstKind + 6 ? factors[kind - FirstKind] : 1.0;
}

void XHTMLTagHeadAction::doAtStart(XHTMLParser& parser, const char**)
{
    std::unique_ptr<TextStyle> style = parser.makeStyle();
    style->fontWeight = Bolder;
    style->unitStyles[TextStyle::FONT_SIZE] = TextStyle::Unit(sizeFactor(kind), TextStyle::EM_100);
    if (parser.isCapturing()) {
        parser.startHtmlParagraph(kind, std::move(style));
        return;
    }
    if (parser.isInTable()) {
        BookReader& reader = parser.getReader();
        reader.addDataToPageService();
        reader.flushTextBuffer();
        reader.startTextType(kind);
        reader.addStyle(style.get(), true);
        return;
    }
    parser.beginTextParagraph(kind, style.get());
}

void XHTMLTagHeadAction::doAtEnd(XHTMLParser& parser)
{
    if (parser.endHtmlTagHandler(HtmlElement::ParagraphEndHtmlType)) {
        return;
    }
    if (parser.isInTable()) {
        BookReader& reader = parser.getReader();
        reader.addDataToPageService();
        // Flushed before the kind ends, so the heading's last text still belongs to its run.
        reader.flushTextBuffer();
        reader.endTextType(kind);
        return;
    }
    parser.endParagraph();
}
