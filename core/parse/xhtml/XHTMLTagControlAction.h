#pragma once

#include "core/foundation/model/TextType.h"
#include "core/parse/xhtml/XHTMLTextModeTagAction.h"

// An inline run of one text kind inside the open paragraph. Its start and end
// are startHtmlTagHandler and endHtmlTagHandler: recorded into the capture list
// while a list item or table cell is captured, written to the reader otherwise.
class XHTMLTagControlAction : public XHTMLTextModeTagAction {
public:
    explicit XHTMLTagControlAction(TextType kind) : kind(kind) {}

    void doAtStart(XHTMLParser& parser, const char** attributes) override;
    void doAtEnd(XHTMLParser& parser) override;

protected:
    // Run start with the element's resolved style.
    void startHtmlTagHandler(XHTMLParser& parser);
    void endHtmlTagHandler(XHTMLParser& parser);

    const TextType kind;
};
