#pragma once

#include "core/parse/xhtml/XHTMLTagControlAction.h"

// i and em: italic for the element and its descendants.
class XHTMLTagItalcAction : public XHTMLTagControlAction {
public:
    using XHTMLTagControlAction::XHTMLTagControlAction;

    void doAtStart(XHTMLParser& parser, const char** attributes) override;
};
