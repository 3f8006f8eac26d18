#pragma once

#include "core/parse/xhtml/HtmlCaptureState.h"
#include "core/parse/xhtml/XHTMLTagParagraphBaseAction.h"

class HtmlTableTR;
class XHTMLParser;

// A table row: a paragraph of kind 82. Its cells are recorded while they are
// read; at the row's end each cell is written as a kind-83 run holding its
// paragraphs (kind-51 runs), inline runs and images, and the row's estimated
// height (the highest cell plus 10) is reserved on the page in one piece.
// A row outside any table is laid out on its own; a row inside a table that
// is not laid out only separates paragraphs.
class XHTMLTagTRAction : public XHTMLTagParagraphBaseAction {
public:
    XHTMLTagTRAction(TextType kind, HtmlCaptureState& state) : XHTMLTagParagraphBaseAction(kind), state(state) {}

    void doAtStart(XHTMLParser& parser, const char** attributes) override;
    void doAtEnd(XHTMLParser& parser) override;

private:
    void beginRowParagraph(XHTMLParser& parser, HtmlTableTR& row);
    // Writes the row's cells and reserves its height.
    void layOutRow(XHTMLParser& parser, HtmlTableTR& row);
    // Writes one cell's content and answers its estimated height.
    int layOutCell(XHTMLParser& parser, HtmlTableTD& cell, int unitWidth);

    HtmlCaptureState& state;
};
