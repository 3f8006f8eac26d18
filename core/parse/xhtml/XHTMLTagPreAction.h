#pragma once

#include "core/parse/xhtml/XHTMLTagParagraphAction.h"
#include "core/parse/xhtml/XHTMLTextModeTagAction.h"

// pre: a paragraph of kind 9 whose text keeps all its white space. Nested pre
// elements share the parser's one flag.
class XHTMLTagPreAction : public XHTMLTextModeTagAction {
public:
    void doAtStart(XHTMLParser& parser, const char** attributes) override;
    void doAtEnd(XHTMLParser& parser) override;

private:
    XHTMLTagParagraphAction paragraph{9};
};
