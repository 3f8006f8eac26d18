#pragma once

#include "core/parse/xhtml/TextHyperlink.h"
#include "reader/engine/element/TextWordElement.h"

#include <cstddef>
#include <memory>
#include <vector>

class ParagraphBuilder;
class ParseFinishData;
class TextElement;
class TextWordElement;

// One decoded paragraph, as layout walks it. Owns its word, image and style
// elements and the hyperlinks they share; control elements are process-wide
// and never deleted. The word elements live in arrays, one per text run. Element 0 is the control element of the paragraph's own
// kind; element 1, when present, its style element.
class TextParagraphService {
public:
    // Word elements among elements must live in words; every other element
    // except the shared control elements is deleted with the paragraph.
    TextParagraphService(int block, int paragraph, bool hasText, bool hasImage, std::vector<TextElement*> elements,
                         std::vector<std::unique_ptr<TextWordElement[]>> words,
                         std::vector<std::unique_ptr<TextHyperlink>> links, ParagraphBuilder* builder,
                         ParseFinishData* parseFinishData);
    ~TextParagraphService();
    TextParagraphService(const TextParagraphService&) = delete;
    TextParagraphService& operator=(const TextParagraphService&) = delete;

    std::size_t getParagraphElementCount() const { return elements.size(); }
    // Throws std::out_of_range outside 0 .. count - 1: callers walk by the
    // count, so an index outside it is a layout fault, not a data fault.
    TextElement* getElement(int i) const;

    int getBlockIndex() const { return blockIndex; }
    int getParagraphIndex() const { return paragraphIndex; }
    bool getHasText() const { return hasText; }
    bool getHasImage() const { return hasImage; }
    ParagraphBuilder* getBuilder() const { return builder; }
    ParseFinishData* getParseFinishData() const { return parseFinishData; }

private:
    ParagraphBuilder* builder;
    ParseFinishData* parseFinishData;
    int blockIndex;
    int paragraphIndex;
    bool hasText;
    bool hasImage;
    std::vector<TextElement*> elements;
    std::vector<std::unique_ptr<TextWordElement[]>> words;
    std::vector<std::unique_ptr<TextHyperlink>> links;
};
