#pragma once

#include "core/parse/xhtml/XHTMLTagControlAction.h"

// b and strong: bold whatever the style sheets say, for the element and its
// descendants.
class XHTMLTagBoldAction : public XHTMLTagControlAction {
public:
    using XHTMLTagControlAction::XHTMLTagControlAction;

    void doAtStart(XHTMLParser& parser, const char** attributes) override;
};
