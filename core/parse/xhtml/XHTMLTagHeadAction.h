#pragma once

#include "core/parse/xhtml/XHTMLTagParagraphBaseAction.h"

// h1 ... h6 (kinds 31 ... 36): a bold paragraph of 2.0 down to 1.0 em,
// whatever size the style sheets give. Inside a table it is a run of the cell's
// paragraph; inside captured content a recorded paragraph, so it stays where it
// stands in the item or cell.
class XHTMLTagHeadAction : public XHTMLTagParagraphBaseAction {
public:
    using XHTMLTagParagraphBaseAction::XHTMLTagParagraphBaseAction;

    void doAtStart(XHTMLParser& parser, const char** attributes) override;
    void doAtEnd(XHTMLParser& parser) override;

    // h1's kind; hN's is FirstKind + N - 1.
    static constexpr TextType FirstKind = 31;
    // The heading's font size in em.
    static double sizeFactor(TextType kind);
};
