#pragma once

#include "core/parse/xhtml/XHTMLTagParagraphBaseAction.h"

class TextStyle;

// hr (kind 75): a paragraph as tall as the rule (2 px unless styled), with
// solid 1 px black borders unless styled and the text colour (or grey) as its
// background.
class XHTMLTagHRAction : public XHTMLTagParagraphBaseAction {
public:
    using XHTMLTagParagraphBaseAction::XHTMLTagParagraphBaseAction;

    void doAtStart(XHTMLParser& parser, const char** attributes) override;

    // Fills in the rule's defaults.
    static void applyRuleStyle(TextStyle& style);
};
