#pragma once

#include "core/foundation/model/TextType.h"
#include "core/parse/xhtml/XHTMLTextModeTagAction.h"

#include <string>
#include <vector>

// a href: a run of kind 53 carrying the attributes 1 (block), 2 (link number
// in the block) and 3 (link kind: 15 internal, 37 external), with the target
// recorded in the book model's hyperlink map. An internal target is an address
// as anchors are recorded: the entry path of the content file inside the book,
// optionally followed by "#" and an id. An element without a usable href adds
// nothing; its text joins the surrounding run.
class XHTMLTag_A_Action : public XHTMLTextModeTagAction {
public:
    static constexpr TextType LinkRunKind = 53;

    void doAtStart(XHTMLParser& parser, const char** attributes) override;
    void doAtEnd(XHTMLParser& parser) override;

private:
    // The address an internal href of the parser's current chapter points to;
    // empty when the href is refused (see PathService).
    static std::string internalTarget(const XHTMLParser& parser, const std::string& href);

    // The link kind of every open a element (-1: no link), so nested links
    // each end their own run.
    std::vector<TextType> kinds;
};
