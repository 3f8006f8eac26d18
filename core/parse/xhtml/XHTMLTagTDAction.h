#pragma once

#include "core/parse/xhtml/HtmlCaptureState.h"
#include "core/parse/xhtml/XHTMLTagControlAction.h"

class XHTMLParser;

// A table cell: td (kind 83) or th (kind 81, bold). In a row that is laid out,
// its content is recorded into the cell until the row ends; its width,
// align, colspan and rowspan attributes go into the cell's style. Anywhere
// else the cell only separates paragraphs, and outside any recording its
// content flows as ordinary text.
class XHTMLTagTDAction : public XHTMLTagControlAction {
public:
    XHTMLTagTDAction(TextType kind, HtmlCaptureState& state)
        : XHTMLTagControlAction(kind), cellKind(kind), state(state)
    {
    }

    void doAtStart(XHTMLParser& parser, const char** attributes) override;
    void doAtEnd(XHTMLParser& parser) override;

private:
    const TextType cellKind;
    HtmlCaptureState& state;
};
