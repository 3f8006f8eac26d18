#pragma once

#include "core/parse/xhtml/HtmlCaptureState.h"
#include "core/parse/xhtml/XHTMLTagParagraphBaseAction.h"

class TextStyle;
class XHTMLParser;

// A table (kind 80). Laid out, it leaves an empty kind-80 paragraph carrying
// the table's style (borders from its border attribute included); its rows
// follow as kind-82 paragraphs (XHTMLTagTRAction), and its end reserves one
// line space on the page. A table met while another one is laid out is not
// laid out: its content stays in the enclosing cell.
class XHTMLTagTableAction : public XHTMLTagParagraphBaseAction {
public:
    XHTMLTagTableAction(TextType kind, HtmlCaptureState& state) : XHTMLTagParagraphBaseAction(kind), state(state) {}

    void doAtStart(XHTMLParser& parser, const char** attributes) override;
    void doAtEnd(XHTMLParser& parser) override;

private:
    // Sides the style sheets left without a border get the border attribute's
    // width, a black colour and a solid line.
    static void applyBorder(TextStyle& style, int width);

    HtmlCaptureState& state;
};
