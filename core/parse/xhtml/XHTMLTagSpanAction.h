#pragma once

#include "core/parse/xhtml/XHTMLTagControlAction.h"

// An inline run of its kind without style changes of its own (span, strike).
class XHTMLTagSpanAction : public XHTMLTagControlAction {
public:
    using XHTMLTagControlAction::XHTMLTagControlAction;
};
