#pragma once

#include "core/parse/xhtml/XHTMLTagAction.h"

// An action that runs in every reading state (body, style, link).
class XHTMLGlobalTagAction : public XHTMLTagAction {
public:
    bool isEnabled(XHTMLReadingState state) override;
};
