#pragma once

#include "core/parse/xhtml/HtmlCaptureState.h"
#include "core/parse/xhtml/XHTMLTagControlAction.h"

class XHTMLParser;

// An ordered (ol, kind 60) or unordered (ul, kind 61) list. Its items are
// recorded and handed on one by one (XHTMLTagItemAction). A list inside an
// item first hands on the enclosing item's content so far, so the reader gets
// the outer item's first part, the nested items, then the rest of the outer
// item as an item of its own.
class XHTMLTagListAction : public XHTMLTagControlAction {
public:
    XHTMLTagListAction(TextType kind, HtmlCaptureState& state) : XHTMLTagControlAction(kind), state(state) {}

    void doAtStart(XHTMLParser& parser, const char** attributes) override;
    void doAtEnd(XHTMLParser& parser) override;

private:
    HtmlCaptureState& state;
};
