/*
 * Resets a line's paragraph, list and area data, and joins the text of its character areas.
 */
#include "reader/engine/layout/TextLine.h"

#include "reader/engine/element/TextWordElement.h"
#include "reader/engine/layout/ElementArea.h"

void TextLine::clear()
{
    paragraph = nullptr;
    nextElement = -1;
    listStyleType = 0;
    rightToLeft = false;
    areas.clear();
}

std::string TextLine::getText() const
{
    std::string text;
    for (const ElementArea* area : areas) {
        // Pictures and areas without an element add nothing to the text.
        if (area->element != nullptr && area->element->elementType() == TextElement::Word) {
            text += static_cast<const TextWordElement*>(area->element)->text;
        }
    }
    return text;
}
