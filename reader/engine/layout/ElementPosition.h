#pragma once

#include "core/foundation/model/Position.h"

class TextParagraphService;

// The layout cursor: block and element from the position, paragraph index from
// the paragraph (0 without one). The paragraph is not owned.
class ElementPosition {
public:
    ElementPosition() = default;

    void init(const ElementPosition* other);
    void init(TextParagraphService* paragraph, int element);

    int getParagraphIndex() const;
    TextParagraphService* getTextParagraphService() const { return paragraph; }
    // False without a paragraph; true at element 0 of an empty paragraph and at
    // or past the paragraph's element count.
    bool isEndOfParagraph() const;

    Position position{0, 0, 0};
    TextParagraphService* paragraph = nullptr;
};
