#pragma once

#include "core/foundation/model/TextType.h"
#include "core/parse/xhtml/XHTMLTextModeTagAction.h"

// A paragraph of one text kind. Each derived action begins its paragraph in
// its own way (XHTMLParser::beginTextParagraph with its style); the end closes
// it (XHTMLParser::endParagraph).
class XHTMLTagParagraphBaseAction : public XHTMLTextModeTagAction {
public:
    explicit XHTMLTagParagraphBaseAction(TextType kind) : kind(kind) {}

    void doAtEnd(XHTMLParser& parser) override;

protected:
    const TextType kind;
};
