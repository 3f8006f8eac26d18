#pragma once

#include "core/parse/xhtml/XHTMLTagControlAction.h"

// code, tt and kbd: an inline run of kind 21.
class XHTMLTagCodeAction : public XHTMLTagControlAction {
public:
    using XHTMLTagControlAction::XHTMLTagControlAction;
};
