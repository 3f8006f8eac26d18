#pragma once

#include "core/foundation/model/PageIndexHandle.h"
#include "core/foundation/model/Position.h"
#include "reader/engine/api/AbstractReadService.h"
#include "reader/engine/api/TextElement.h"
#include "reader/engine/element/TextWordElement.h"
#include "reader/engine/paragraph/TextParagraphService.h"
#include "reader/engine/parse/ParseFinishData.h"

// Calls visit(paragraph, element, TextElement*) for each character (white
// space aside) and picture that the book puts on the page, from the page's
// start to the next page's start (or the block's end), until visit returns
// false. The facade's parse data must exist.
template <typename Visit>
void forEachShownElement(AbstractReadService* facade, PageIndexHandle page, Visit visit)
{
    ParseFinishData* results = facade->getParseFinishData();
    const int paragraphs = results->getParagraphCountInBlock(page.blockIndex);
    Position from;
    results->getPositionByPageIndex(&page, &from);
    Position to(page.blockIndex, paragraphs, 0);
    PageIndexHandle next = page;
    if (results->getNextPage(&next) && next.blockIndex == page.blockIndex) {
        results->getPositionByPageIndex(&next, &to);
    }
    for (int paragraph = from.getParagraphIndex(); paragraph <= to.getParagraphIndex() && paragraph < paragraphs;
         ++paragraph) {
        Position at(page.blockIndex, paragraph, 0);
        TextParagraphService* text = facade->loadTextParagraphService(&at);
        if (!text) continue;
        const int first = paragraph == from.getParagraphIndex() ? from.getElementIndex() : 0;
        const int last = paragraph == to.getParagraphIndex() ? to.getElementIndex()
                                                              : static_cast<int>(text->getParagraphElementCount());
        for (int element = first; element < last; ++element) {
            TextElement* shown = text->getElement(element);
            const int type = shown->elementType();
            // A space where a line breaks, and a line end of preformatted text, take no place.
            const bool visible =
                type == TextElement::Image ||
                (type == TextElement::Word &&
                 static_cast<TextWordElement*>(shown)->text.find_first_not_of(" \t\r\n") != std::string::npos);
            if (visible && !visit(paragraph, element, shown)) return;
        }
    }
}
