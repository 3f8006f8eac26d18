#pragma once

#include "core/parse/xhtml/XHTMLTagParagraphBaseAction.h"

// p, div, figcaption, blockquote (and the paragraph inside pre): a paragraph
// of its kind with the element's resolved style; recorded while captured.
class XHTMLTagParagraphAction : public XHTMLTagParagraphBaseAction {
public:
    using XHTMLTagParagraphBaseAction::XHTMLTagParagraphBaseAction;

    void doAtStart(XHTMLParser& parser, const char** attributes) override;
    void doAtEnd(XHTMLParser& parser) override;
};
