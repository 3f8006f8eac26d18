#pragma once

#include "core/parse/xhtml/XHTMLTagControlAction.h"

// sup (kind 19) and sub (kind 20): raised or lowered unless the style sheets
// already align the element, always at 0.7 em.
class XHTMLTag_UPDOWNText_Action : public XHTMLTagControlAction {
public:
    using XHTMLTagControlAction::XHTMLTagControlAction;

    void doAtStart(XHTMLParser& parser, const char** attributes) override;
};
