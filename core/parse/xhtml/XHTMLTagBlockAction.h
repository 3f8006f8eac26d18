#pragma once

#include "core/parse/xhtml/XHTMLTextModeTagAction.h"

#include <string_view>

// A block element without a paragraph of its own: a definition list's dt and
// dd, and the containers HTML lays out as blocks (section, article, header,
// figure...). Its content starts a line inside the paragraph around it, and
// text after it starts another: a line break goes before the next text when
// text came before it on its line (none where a paragraph of its own begins
// the content). Paragraphs of their own would renumber the chapter's later
// paragraphs, by which marks are stored.
class XHTMLTagBlockAction : public XHTMLTextModeTagAction {
public:
    // The lower-case names this action serves.
    static constexpr std::string_view Tags[] = {
        "address",  "article", "aside",  "center", "dd",     "details", "dialog", "dl",  "dt",
        "fieldset", "figure",  "footer", "header", "hgroup", "legend",  "main",   "nav", "section", "summary"};
    static bool serves(std::string_view tag);

    void doAtStart(XHTMLParser& parser, const char** attributes) override;
    void doAtEnd(XHTMLParser& parser) override;
};
