#pragma once

#include "core/parse/xhtml/XHTMLGlobalTagAction.h"

// body: starts the text of the chapter. Its own style becomes the page style
// of the block.
class XHTMLTagBodyAction : public XHTMLGlobalTagAction {
public:
    void doAtStart(XHTMLParser& parser, const char** attributes) override;
    void doAtEnd(XHTMLParser& parser) override;
};
