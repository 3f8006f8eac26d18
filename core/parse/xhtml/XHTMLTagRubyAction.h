#pragma once

#include "core/parse/xhtml/XHTMLTextModeTagAction.h"

// ruby: its text becomes a run of kind 53 with the element's style. The tag
// table does not name it; a host that wants annotations kept apart registers
// it (and its rt and rp companions) with XHTMLParser::addAction.
class XHTMLTagRubyAction : public XHTMLTextModeTagAction {
public:
    void doAtStart(XHTMLParser& parser, const char** attributes) override;
    void doAtEnd(XHTMLParser& parser) override;
};
