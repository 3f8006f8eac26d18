#pragma once

#include "core/foundation/model/Position.h"

#include <cstddef>

class QTTextStyle;
class TextElement;

// The box of one placed element, in reading-area pixels. Its position's packed
// number identifies it on the page. Neither the element nor the neighbours
// are owned.
class ElementArea {
public:
    // A page places and frees one area per character on every turn: freed
    // areas are kept for the next page of the same thread instead of going
    // through the general allocator each time.
    static void* operator new(std::size_t size);
    static void operator delete(void* memory, std::size_t size) noexcept;

    void setElementAreaValue(int block, int paragraph, int element, TextElement* e, int x1, int x2, int y1, int y2);
    void setElementAreaValue(int block, int paragraph, int element, TextElement* e, int x1, int x2);
    void setElementAreaValue(int block, int paragraph, int element, TextElement* e);

    // The element's style; null without an element.
    QTTextStyle* getTextStyle() const;
    // Edges included.
    bool contains(int x, int y) const;

    Position position;
    ElementArea* previousArea = nullptr;
    ElementArea* nextArea = nullptr;
    int xStart = 0;
    int xEnd = 0;
    int baseline = 0;
    int yStart = 0;
    int yEnd = 0;
    int width = 0;
    int height = 0;
    int lineTextTop = 0;
    int lineTextBottom = 0;
    int lineBottom = 0;
    int lineTop = 0;
    TextElement* element = nullptr;
    bool wide = false;
    bool marked = false;
    // A bracket at a right-to-left level, drawn as the other one of its pair.
    bool mirrored = false;
};
