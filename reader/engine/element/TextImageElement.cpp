/*
 * Builds an image element that copies both strings but only borrows the link and the style
 * element.
 */
#include "reader/engine/element/TextImageElement.h"

#include "reader/engine/element/TextStyleElement.h"

TextImageElement::TextImageElement(const std::string& archivePath, const std::string& entryName, bool,
                                   TextHyperlink* link, TextStyleElement* styleElement)
    : hyperlink(link), styleElement(styleElement), entryName(entryName), archivePath(archivePath)
{
}

// An image without a style element answers null.
QTTextStyle* TextImageElement::getTextStyle() const
{
    return styleElement == nullptr ? nullptr : styleElement->getTextStyle();
}
