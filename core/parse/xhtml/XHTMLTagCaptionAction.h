#pragma once

#include "core/parse/xhtml/HtmlCaptureState.h"
#include "core/parse/xhtml/XHTMLTagParagraphBaseAction.h"

class XHTMLParser;

// A table caption: a paragraph of kind 84, centred unless its style aligns it.
// Inside recorded content (a cell or an item) it only starts and ends a
// paragraph there.
class XHTMLTagCaptionAction : public XHTMLTagParagraphBaseAction {
public:
    XHTMLTagCaptionAction(TextType kind, HtmlCaptureState& state) : XHTMLTagParagraphBaseAction(kind), state(state) {}

    void doAtStart(XHTMLParser& parser, const char** attributes) override;
    void doAtEnd(XHTMLParser& parser) override;

private:
    HtmlCaptureState& state;
};
