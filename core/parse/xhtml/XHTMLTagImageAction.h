#pragma once

#include "core/parse/xhtml/XHTMLTextModeTagAction.h"

#include <string>

class TextStyle;

// img and svg image: an image run (kind 10) naming the book archive and the
// image's entry in it. Only entries of the book's archive are taken: a
// reference the path rules refuse, or one naming no entry, adds nothing. An
// image met while no paragraph is open gets a paragraph of kind 10.
class XHTMLTagImageAction : public XHTMLTextModeTagAction {
public:
    void doAtStart(XHTMLParser& parser, const char** attributes) override;
    void doAtEnd(XHTMLParser& parser) override;

    // The width and height attributes, each taken only where the style has no
    // such length (a size from CSS wins).
    static void applySizeAttributes(const char** attributes, TextStyle& style);
};
