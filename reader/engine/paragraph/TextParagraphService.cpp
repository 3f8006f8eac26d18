#include "reader/engine/paragraph/TextParagraphService.h"

#include "reader/engine/api/TextElement.h"

TextParagraphService::TextParagraphService(int block, int paragraph, bool hasText, bool hasImage,
                                           std::vector<TextElement*> elements,
                                           std::vector<std::unique_ptr<TextWordElement[]>> words,
                                           std::vector<std::unique_ptr<TextHyperlink>> links, ParagraphBuilder* builder,
                                           ParseFinishData* parseFinishData)
    : builder(builder),
      parseFinishData(parseFinishData),
      blockIndex(block),
      paragraphIndex(paragraph),
      hasText(hasText),
      hasImage(hasImage),
      elements(std::move(elements)),
      words(std::move(words)),
      links(std::move(links))
{
}

TextParagraphService::~TextParagraphService()
{
    for (TextElement* element : elements) {
        const int type = element->elementType();
        if (type != TextElement::Control && type != TextElement::ControlEnd && type != TextElement::Word) {
            delete element;
        }
    }
}

TextElement* TextParagraphService::getElement(int i) const { return elements.at(static_cast<std::size_t>(i)); }
