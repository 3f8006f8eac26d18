#pragma once

#include "core/parse/xhtml/XHTMLTagControlAction.h"

// font: the size (1 to 7) and color attributes become the element's font size
// and colour. The face attribute is not kept: styles carry no font family.
class XHTMLTagFontAction : public XHTMLTagControlAction {
public:
    using XHTMLTagControlAction::XHTMLTagControlAction;

    void doAtStart(XHTMLParser& parser, const char** attributes) override;

    // The font size in em of a size attribute: its leading integer 1 ... 7, any
    // other value 1.0.
    static double sizeFactor(const char* size);
};
