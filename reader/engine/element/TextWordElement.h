#pragma once

#include "reader/engine/api/TextElement.h"

#include <string>

struct TextHyperlink;

// One character of a paragraph, or a piece of text that layout makes.
class TextWordElement : public TextElement {
public:
    // charType of a character past U+FFFF: measured, with the word space
    // after it, as the paginator counts a four-byte character.
    static constexpr int FourByte = 1;
    // charType of a character of three UTF-8 bytes (U+0800 to U+FFFF).
    static constexpr int Wide = 2;
    // charType of a character of one or two UTF-8 bytes, and of the no-break space.
    static constexpr int Narrow = 4;

    int elementType() const override { return Word; }
    QTTextStyle* getTextStyle() const override { return style; }

    // Fills the element from a UTF-16 unit of the stored text and the unit
    // after it (0 for none); U+00A0 becomes a plain space. A surrogate pair's
    // first unit holds its character, the second nothing, so that elements
    // keep counting units.
    void init(unsigned unit, unsigned next, TextHyperlink* link, QTTextStyle* style);
    // Copies the text and stores link and style; nothing for a null text.
    void init(const std::string* text, TextHyperlink* link, QTTextStyle* style);
    // A new separator "-" for a word broken at a line end; the caller owns it.
    static TextWordElement* makeWordSep(QTTextStyle* style);

    TextHyperlink* hyperlink = nullptr;
    QTTextStyle* style = nullptr;
    std::string text;
    int charType = 0;
};
