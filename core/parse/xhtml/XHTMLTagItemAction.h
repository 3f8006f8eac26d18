#pragma once

#include "core/parse/xhtml/HtmlCaptureState.h"
#include "core/parse/xhtml/XHTMLTagParagraphBaseAction.h"

class XHTMLParser;

// A list item (li). Its content is recorded while it is read; at its end the
// first paragraph gets the list marker and the item number, every paragraph a
// left margin of 2 em per open list, and the item is handed on (to the reader,
// or to the cell or item its list is in).
class XHTMLTagItemAction : public XHTMLTagParagraphBaseAction {
public:
    XHTMLTagItemAction(TextType kind, HtmlCaptureState& state) : XHTMLTagParagraphBaseAction(kind), state(state) {}

    void doAtStart(XHTMLParser& parser, const char** attributes) override;
    void doAtEnd(XHTMLParser& parser) override;

    // Hands on what the item recorded so far (nothing when it is empty).
    // continues: the item goes on after this part without a new number.
    static void endItem(XHTMLParser& parser, HtmlCaptureState& state, HtmlCaptureState::Frame& item, bool continues);

private:
    // The list-style type code of the item's marker.
    static int markerCode(XHTMLParser& parser, const HtmlCaptureState::Frame* list, int depth);

    HtmlCaptureState& state;
};
