#pragma once

#include "core/parse/xhtml/XHTMLTagAction.h"

// An action that only runs inside <body>.
class XHTMLTextModeTagAction : public XHTMLTagAction {
public:
    void doAtStart(XHTMLParser& parser, const char** attributes) override;
    void doAtEnd(XHTMLParser& parser) override;
    bool isEnabled(XHTMLReadingState state) override;
};
