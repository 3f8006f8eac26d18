/*
 * Keeps a layout cursor's position and its paragraph pointer in step: both init forms set the two
 * together, and the paragraph index is read back through the pointer.
 */
#include "reader/engine/layout/ElementPosition.h"

#include "reader/engine/paragraph/TextParagraphService.h"

void ElementPosition::init(const ElementPosition* other)
{
    // The index comes from the other cursor's paragraph, so it is 0 when that cursor has none,
    // whatever its position says.
    position.setPosition(other->position.getBlockIndex(), other->getParagraphIndex(),
                         other->position.getElementIndex());
    paragraph = other->paragraph;
}

void ElementPosition::init(TextParagraphService* paragraph, int element)
{
    position.setPosition(paragraph->getBlockIndex(), paragraph->getParagraphIndex(), element);
    this->paragraph = paragraph;
}

int ElementPosition::getParagraphIndex() const { return paragraph == nullptr ? 0 : paragraph->getParagraphIndex(); }

bool ElementPosition::isEndOfParagraph() const
{
    if (paragraph == nullptr) {
        return false;
    }
    const auto count = static_cast<long long>(paragraph->getParagraphElementCount());
    const int element = position.getElementIndex();
    return (count == 0 && element == 0) || element >= count;
}
