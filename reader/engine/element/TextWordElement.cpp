#include "reader/engine/element/TextWordElement.h"

void TextWordElement::init(const char* data, long offset, TextHyperlink* link, QTTextStyle* style)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(data) + offset;
    const unsigned unit = bytes[0] | (bytes[1] << 8);
    text.clear();
    if (unit == 0xA0) {
        text = " ";
        charType = Narrow;
    } else if (unit < 0x80) {
        text += static_cast<char>(unit);
        charType = Narrow;
    } else if (unit < 0x800) {
        text += static_cast<char>(0xC0 | (unit >> 6));
        text += static_cast<char>(0x80 | (unit & 0x3F));
        charType = Narrow;
    } else {
        text += static_cast<char>(0xE0 | (unit >> 12));
        text += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (unit & 0x3F));
        charType = Wide;
    }
    hyperlink = link;
    this->style = style;
}

void TextWordElement::init(const std::string* text, TextHyperlink* link, QTTextStyle* style)
{
    if (text == nullptr) {
        return;
    }
    this->text = *text;
    hyperlink = link;
    this->style = style;
}

TextWordElement* TextWordElement::makeWordSep(QTTextStyle* style)
{
    auto element = new TextWordElement();
    element->text = "-";
    element->style = style;
    return element;
}
