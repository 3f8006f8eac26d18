/*
 * Fills a word element from a UTF-16 unit or a ready string, and makes the "-" separator.
 */
#include "reader/engine/element/TextWordElement.h"

#include "core/foundation/text/UnicodeUtil.h"

void TextWordElement::init(unsigned unit, unsigned next, TextHyperlink* link, QTTextStyle* style)
{
    // Cleared first, so a low surrogate passed as unit ends as an empty Narrow word.
    text.clear();
    charType = Narrow;
    if (unit == 0xA0) {
        text = " ";
    } else if (UnicodeUtil::isHighSurrogate(unit) && UnicodeUtil::isLowSurrogate(next)) {
        // D83D with DE00 becomes U+1F600, four UTF-8 bytes.
        char bytes[4];
        text.assign(bytes, static_cast<std::size_t>(UnicodeUtil::ucs4ToUtf8(bytes, UnicodeUtil::fromSurrogates(unit, next))));
        charType = FourByte;
    } else if (!UnicodeUtil::isLowSurrogate(unit)) {
        char bytes[4];
        text.assign(bytes, static_cast<std::size_t>(UnicodeUtil::ucs4ToUtf8(bytes, unit)));
        // Below 0x800 UTF-8 needs at most two bytes; 0x4E2D needs three and is Wide.
        charType = unit < 0x800 ? Narrow : Wide;
    }
    hyperlink = link;
    this->style = style;
}

void TextWordElement::init(const std::string* text, TextHyperlink* link, QTTextStyle* style)
{
    // Null leaves the earlier text, link and style in place.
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
