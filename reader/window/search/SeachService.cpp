/*
 * Finds a text in the book paragraph by paragraph and queues one mark for each hit. run loads the
 * paragraphs and hands each to compare, which joins the words into one string, searches it and
 * passes the first and last element of a hit to makeStress. The target must be set before run
 * starts, because it is read without a lock. setOver may come from another thread: the atomic flag
 * is read between blocks, paragraphs and hits, and a stopped scan does not report its finish to
 * the pump.
 */
#include "reader/window/search/SeachService.h"

#include "reader/window/search/SeachHandler.h"
#include "reader/window/search/SeachHitQueue.h"

#include "core/foundation/model/Position.h"
#include "reader/engine/api/AbstractReadService.h"
#include "reader/engine/api/Stress.h"
#include "reader/engine/api/StressType.h"
#include "reader/engine/element/TextWordElement.h"
#include "reader/engine/paragraph/ParagraphBuilder.h"
#include "reader/engine/paragraph/TextParagraphService.h"
#include "reader/engine/paragraph/TextParagraphServiceHandler.h"
#include "reader/engine/parse/ParseFinishData.h"

#include <stdexcept>
#include <vector>

namespace {

std::string escaped(const std::string& text)
{
    return QString::fromStdString(text).toHtmlEscaped().toStdString();
}

// Gives null for an element that is not a word, so callers can skip it. The index must lie inside
// the paragraph: the element is used without a test.
const TextWordElement* wordAt(TextParagraphService* paragraph, int index)
{
    TextElement* element = paragraph->getElement(index);
    return element->elementType() == TextElement::Word ? static_cast<const TextWordElement*>(element) : nullptr;
}

}  // namespace

SeachService::SeachService(std::string openMarkup, std::string closeMarkup, AbstractReadService* readService,
                           SeachHandler* pump, std::shared_ptr<SeachHitQueue> queue, QObject* parent)
    : QObject(parent),
      pump(pump),
      queue(std::move(queue)),
      readService(readService),
      openMarkup(std::move(openMarkup)),
      closeMarkup(std::move(closeMarkup))
{
}

void SeachService::setTargetText(QString text) { target = text.toStdString(); }

void SeachService::setOver() { over = true; }

void SeachService::run()
{
    ParseFinishData* data = readService->getParseFinishData();
    // An empty target must not reach compare: find would match it at every position, and such a
    // hit has no last element.
    if (!data || target.empty()) {
        if (!over) pump->setFinish();
        return;
    }
    const int blocks = data->getBlockCount();
    for (int block = 0; block < blocks && !over; ++block) {
        // The search's own decoder, one block at a time: a search leaves no
        // paragraph behind in the window's cache.
        ParagraphBuilder builder(data);
        TextParagraphServiceHandler paragraphs(&builder, data);
        const int count = data->getParagraphCountInBlock(block);
        for (int index = 0; index < count; ++index) {
            if (over) return;
            Position position(block, index, 0);
            if (TextParagraphService* paragraph = paragraphs.loadTextParagraphService(&position)) {
                compare(paragraph);
            }
        }
    }
    if (!over) pump->setFinish();
}

void SeachService::compare(TextParagraphService* paragraph)
{
    // The paragraph's word characters in one text, with the element each byte
    // starts; a hit must start and end on element edges.
    std::string text;
    std::vector<int> elementAt;
    std::vector<bool> startsElement;
    const int n = static_cast<int>(paragraph->getParagraphElementCount());
    for (int i = 0; i < n; ++i) {
        const TextWordElement* word = wordAt(paragraph, i);
        if (!word || word->text.empty()) continue;
        for (std::size_t b = 0; b < word->text.size(); ++b) {
            elementAt.push_back(i);
            startsElement.push_back(b == 0);
        }
        text += word->text;
    }
    std::size_t from = 0;
    while (!over) {
        const std::size_t at = text.find(target, from);
        if (at == std::string::npos) return;
        const std::size_t end = at + target.size();
        // With the elements "ab" and "cd", the target "bc" is found at byte 1, which starts no
        // element, so the search goes on from byte 2. The target "ab" ends at byte 2, where "cd"
        // starts, and counts as a hit on element 0.
        if (!startsElement[at] || (end < text.size() && !startsElement[end])) {
            from = at + 1;
            continue;
        }
        queue->push(makeStress(elementAt[at], elementAt[end - 1], paragraph));
        from = end;
    }
}

// For a hit at element 25 the text before it is "..." and the words of elements 5 to 24; a hit at
// element 3 takes elements 0 to 2 without dots. Elements that are not words use up places in the
// context but add no text.
std::unique_ptr<Stress> SeachService::makeStress(int first, int last, TextParagraphService* paragraph)
{
    const int n = static_cast<int>(paragraph->getParagraphElementCount());
    std::string before = first >= ContextElements ? "..." : "";
    for (int i = std::max(0, first - ContextElements); i < first; ++i) {
        if (const TextWordElement* word = wordAt(paragraph, i)) before += word->text;
    }
    std::string after;
    for (int i = last + 1; i < std::min(n, last + ContextElements + 1); ++i) {
        if (const TextWordElement* word = wordAt(paragraph, i)) after += word->text;
    }
    if (last + ContextElements + 1 <= n) after += "...";

    auto hit = std::make_unique<Stress>();
    hit->stressType = StressSearchHit;
    hit->content = target;
    const int block = paragraph->getBlockIndex();
    const int index = paragraph->getParagraphIndex();
    Position start(block, index, first);
    Position end(block, index, last);
    hit->setTextStart(start.getCurrentNumber());
    hit->setTextEnd(end.getCurrentNumber());
    // The book's text is escaped: only our own markup stays markup.
    hit->commentcontent = escaped(before) + openMarkup + escaped(target) + closeMarkup + escaped(after);
    return hit;
}
