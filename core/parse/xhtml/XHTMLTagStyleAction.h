#pragma once

#include "core/parse/xhtml/XHTMLGlobalTagAction.h"

// style: its text becomes a style sheet of the chapter, which outranks the
// linked ones from then on. A style element inside <body> returns to reading
// the body at its end.
class XHTMLTagStyleAction : public XHTMLGlobalTagAction {
public:
    void doAtStart(XHTMLParser& parser, const char** attributes) override;
    void doAtEnd(XHTMLParser& parser) override;
};
