#pragma once

#include "core/parse/xhtml/XHTMLTextModeTagAction.h"

// ruby, rp and rt in the text: the base stays in the line and each reading
// follows it in brackets, 漢字（かんじ）, so that the reading never runs into
// the base or the text after it. A ruby whose rp elements bring brackets of
// their own keeps those alone.
class XHTMLTagRubyReadingAction : public XHTMLTextModeTagAction {
public:
    enum Role { Ruby, Bracket, Reading };

    explicit XHTMLTagRubyReadingAction(Role role) : role(role) {}

    void doAtStart(XHTMLParser& parser, const char** attributes) override;
    void doAtEnd(XHTMLParser& parser) override;

private:
    const Role role;
};
