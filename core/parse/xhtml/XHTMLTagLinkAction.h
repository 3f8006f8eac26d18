#pragma once

#include "core/parse/xhtml/XHTMLGlobalTagAction.h"

// link rel="stylesheet" type="text/css": attaches the sheet, which the package
// reader parsed into the book model's style file cache. Nothing is read here.
class XHTMLTagLinkAction : public XHTMLGlobalTagAction {
public:
    void doAtStart(XHTMLParser& parser, const char** attributes) override;
    void doAtEnd(XHTMLParser& parser) override;
};
