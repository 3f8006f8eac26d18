#pragma once

#include "core/parse/xhtml/XHTMLTextModeTagAction.h"

// dt and dd of a definition list: each starts a line of its own inside the
// paragraph around the list, by a line break before its text when text came
// before it on its line (none where a paragraph of its own begins the
// content). Paragraphs of their own would renumber the chapter's later
// paragraphs, by which marks are stored.
class XHTMLTagDefinitionAction : public XHTMLTextModeTagAction {
public:
    void doAtStart(XHTMLParser& parser, const char** attributes) override;
    void doAtEnd(XHTMLParser& parser) override;
};
