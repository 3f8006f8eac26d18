#pragma once

#include "reader/engine/api/TextElement.h"

#include <string>

class TextStyleElement;
struct TextHyperlink;

// One image of the book. The link belongs to the paragraph, the style element
// to the paragraph's element list.
class TextImageElement : public TextElement {
public:
    // The flag is kept for the decoder's call and has no effect.
    TextImageElement(const std::string& archivePath, const std::string& entryName, bool, TextHyperlink* link,
                     TextStyleElement* styleElement);

    int elementType() const override { return Image; }
    QTTextStyle* getTextStyle() const override;

    TextHyperlink* hyperlink;
    TextStyleElement* styleElement;
    std::string entryName;
    std::string archivePath;
    int blockIndex = 0;
    // With the block index, the key of the image's displayed size in the parse results.
    int imageId = 0;
};
