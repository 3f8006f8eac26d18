#pragma once

#include "core/foundation/css/StyleSheetParser.h"
#include "core/foundation/xml/XMLParser.h"
#include "core/parse/style/CSSService.h"

#include <memory>
#include <string>
#include <vector>

// Finds the first image of an XHTML page (a cover page): an img, an SVG image,
// or the background image that a linked style sheet gives the body's class,
// whichever comes first in document order.
class ImageFinderInXhtml : public XMLParser {
public:
    // The image's full path inside the book; empty when the page has none or
    // cannot be read.
    std::string readImage(const FileService& file);

    void startElementHandler(const char* tag, const char** attributes) override;
    bool processNamespaces() const override;

private:
    // Takes the reference as the result and stops reading; a reference that
    // cannot name a file in the book is passed over.
    void takeImage(const char* reference);
    void readStyleSheet(const char** attributes);

    // Folder of the page; the base of its references.
    std::string directoryPrefix;
    std::string imagePath;
    // Selectors of the page's linked style sheets.
    StyleSheetParser::StyleMap styleMap;
    // The styles styleMap points into.
    std::vector<std::unique_ptr<StyleSheetParser::StyleList>> styles;
    CSSService cssService;
};
