#pragma once

#include <cstdint>

class QTTextStyle;
class TextElement;
struct TextHyperlink;

// A stretch of a decoded paragraph's elements: one element made while
// decoding (control, style, image), or the characters of one text entry,
// made only when layout reaches them, so that a page inside a long paragraph
// costs a page's worth of elements.
struct ParagraphSpan {
    int first = 0;  // index of the span's first element in the paragraph
    int count = 1;
    TextElement* element = nullptr;  // null for a run of characters
    std::int64_t text = 0;           // a run's first UCS-2 unit in the block's bytes
    TextHyperlink* link = nullptr;
    QTTextStyle* style = nullptr;
};
