/*
 * Walks a text range in order and hands its words and paragraph ends to the subclass. traverse
 * chooses the paragraphs and the element limits, and visit loads one paragraph and filters its
 * elements; a paragraph that cannot be loaded ends the walk.
 */
#include "reader/engine/traverse/TextTraverser.h"

#include "core/foundation/model/Position.h"
#include "reader/engine/api/AbstractReadService.h"
#include "reader/engine/element/TextWordElement.h"
#include "reader/engine/paragraph/TextParagraphService.h"
#include "reader/engine/parse/ParseFinishData.h"

#include <algorithm>
#include <climits>

void TextTraverser::traverse(Position* start, Position* end)
{
    const qint64 first = start->getBlockParagraphNumber();
    const qint64 last = end->getBlockParagraphNumber();
    if (last < first) {
        return;
    }
    // Within a single paragraph no paragraph end is reported, so collected text gets no line feed
    // at its end.
    if (first == last) {
        bool loaded = false;
        visit(start->getBlockIndex(), start->getParagraphIndex(), start->getElementIndex(), end->getElementIndex(),
              &loaded);
        return;
    }
    int block = start->getBlockIndex();
    int paragraph = start->getParagraphIndex();
    ParseFinishData* parse = service->getParseFinishData();
    for (;;) {
        const bool atStart = block == start->getBlockIndex() && paragraph == start->getParagraphIndex();
        const bool atEnd = block == end->getBlockIndex() && paragraph == end->getParagraphIndex();
        bool loaded = false;
        // Only the first and last paragraphs are cut. From paragraph 3, element 5 to paragraph 5,
        // element 2, it visits 3 from element 5 on, 4 whole, and 5 from 0 to 2.
        visit(block, paragraph, atStart ? start->getElementIndex() : 0, atEnd ? end->getElementIndex() : INT_MAX,
              &loaded);
        if (!loaded) {
            return;
        }
        processEndOfParagraph();
        if (atEnd) {
            return;
        }
        // A selection may run on into the next content file.
        const int count = parse == nullptr ? 0 : parse->getParagraphCountInBlock(block);
        // With a count of 10, paragraph 9 is followed by paragraph 0 of the next block. A count of
        // 0 or less gives no limit, so the walk stays in the block until a load fails or the end
        // is passed.
        if (count > 0 && paragraph + 1 >= count) {
            ++block;
            paragraph = 0;
        } else {
            ++paragraph;
        }
        // An end paragraph beyond its block's count is never met exactly; this comparison stops
        // the walk once it has stepped past it.
        if (Position::makeStaticNumber(block, paragraph, 0) > Position::makeStaticNumber(end->getBlockIndex(),
                                                                                         end->getParagraphIndex(), 0)) {
            return;
        }
    }
}

void TextTraverser::visit(int block, int paragraph, int from, int to, bool* loaded)
{
    Position position(block, paragraph, 0);
    TextParagraphService* service = this->service->loadTextParagraphService(&position);
    *loaded = service != nullptr;
    if (service == nullptr) {
        return;
    }
    const int count = static_cast<int>(service->getParagraphElementCount());
    // Cuts INT_MAX down to the last element; an empty paragraph gives -1 and the loop does not
    // run.
    to = std::min(to, count - 1);
    for (int i = std::max(from, 0); i <= to; ++i) {
        TextElement* element = service->getElement(i);
        if (element->elementType() == TextElement::Word) {
            processWord(static_cast<TextWordElement*>(element));
        }
    }
}
