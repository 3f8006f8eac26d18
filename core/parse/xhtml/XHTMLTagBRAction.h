#pragma once

#include "core/parse/xhtml/XHTMLTagControlAction.h"

// A line break: a run of kind 8 without text; the text after it starts a line.
class XHTMLTagBRAction : public XHTMLTagControlAction {
public:
    using XHTMLTagControlAction::XHTMLTagControlAction;

    void doAtEnd(XHTMLParser& parser) override;
};
