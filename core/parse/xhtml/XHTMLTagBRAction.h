#pragma once

#include "core/parse/xhtml/XHTMLTextModeTagAction.h"

// A line break: a run of kind 8 without text; the text after it starts a
// line. Written before the paragraph's next text or picture, so a break that
// ends its paragraph (as in verse written <p>line<br/></p>) adds no empty line.
class XHTMLTagBRAction : public XHTMLTextModeTagAction {
public:
    void doAtStart(XHTMLParser& parser, const char** attributes) override;
    void doAtEnd(XHTMLParser& parser) override;
};
