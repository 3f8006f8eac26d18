#include "reader/engine/paragraph/TextParagraphService.h"

#include "core/foundation/text/CharDirection.h"
#include "core/foundation/text/CharWidthClass.h"
#include "reader/engine/api/TextElement.h"
#include "reader/engine/element/TextControlElement.h"
#include "reader/engine/paragraph/BlockData.h"
#include "reader/engine/paragraph/ParagraphBuilder.h"
#include "reader/engine/paragraph/ReadingCacheUse.h"
#include "reader/engine/style/QTTextStyle.h"

#include <QDebug>

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

namespace {

// What one style or image element holds with its style and names, roughly.
constexpr std::size_t MadeElementBytes = 512;

// A table cell's control: the characters of a cell follow no text of the cell before.
constexpr int CellKind = 83;

bool isCell(const ParagraphSpan& span)
{
    return span.element != nullptr && span.element->elementType() == TextElement::Control &&
           static_cast<const TextControlElement*>(span.element)->getCode() == CellKind;
}

}  // namespace

TextParagraphService::TextParagraphService(int block, int paragraph, bool hasText, bool hasImage,
                                           std::vector<ParagraphSpan> spans,
                                           std::vector<std::unique_ptr<TextHyperlink>> links, ParagraphBuilder* builder,
                                           ParseFinishData* parseFinishData)
    : builder(builder),
      parseFinishData(parseFinishData),
      blockIndex(block),
      paragraphIndex(paragraph),
      hasText(hasText),
      hasImage(hasImage),
      spans(std::move(spans)),
      links(std::move(links))
{
    if (!this->spans.empty()) {
        count = this->spans.back().first + this->spans.back().count;
    }
    chunks.resize(static_cast<std::size_t>((count + ChunkSize - 1) / ChunkSize));
    stamp(&used);
    countBaseBytes();
}

TextParagraphService::TextParagraphService(int block, int paragraph, bool hasText, bool hasImage,
                                           std::vector<TextElement*> elements,
                                           std::vector<std::unique_ptr<TextWordElement[]>> words,
                                           std::vector<std::unique_ptr<TextHyperlink>> links, ParagraphBuilder* builder,
                                           ParseFinishData* parseFinishData)
    : TextParagraphService(block, paragraph, hasText, hasImage, std::vector<ParagraphSpan>(), std::move(links),
                           builder, parseFinishData)
{
    this->words = std::move(words);
    spans.reserve(elements.size());
    for (TextElement* element : elements) {
        ParagraphSpan span;
        span.first = count++;
        span.element = element;
        spans.push_back(span);
    }
    chunks.resize(static_cast<std::size_t>((count + ChunkSize - 1) / ChunkSize));
    hold(-static_cast<std::ptrdiff_t>(baseBytes));
    countBaseBytes();
}

TextParagraphService::~TextParagraphService()
{
    hold(-static_cast<std::ptrdiff_t>(memoryBytes()));
    for (const ParagraphSpan& span : spans) {
        if (span.element == nullptr) {
            continue;
        }
        const int type = span.element->elementType();
        if (type != TextElement::Control && type != TextElement::ControlEnd && type != TextElement::Word) {
            delete span.element;
        }
    }
}

void TextParagraphService::stamp(std::uint64_t* slot) const
{
    if (builder != nullptr) {
        *slot = builder->cacheUse()->generation;
    }
}

TextElement* TextParagraphService::getElement(int i) const
{
    if (i < 0 || i >= count) {
        throw std::out_of_range("element " + std::to_string(i) + " of a paragraph of " + std::to_string(count));
    }
    const int window = i / ChunkSize;
    Chunk* chunk = chunks[static_cast<std::size_t>(window)].get();
    if (chunk == nullptr) {
        // An element of its own (the style, a control, a picture) is there
        // without its window's characters: each line of a long paragraph asks
        // for the style, element 1, far from the window being laid out.
        const auto span = std::upper_bound(spans.begin(), spans.end(), i, [](int index, const ParagraphSpan& p) {
            return index < p.first + p.count;
        });
        if (span != spans.end() && span->element != nullptr && span->first <= i) {
            stamp(&used);
            return span->element;
        }
        chunk = makeChunk(window);
    }
    stamp(&chunk->used);
    stamp(&used);
    return chunk->elements[static_cast<std::size_t>(i - window * ChunkSize)];
}

template <typename Wanted>
CharDirection::Kind TextParagraphService::firstKindFrom(int from, Wanted wanted) const
{
    // Far enough for any heading number or quotation mark before the first
    // word.
    constexpr int Reach = 256;
    for (int i = std::max(from, 0); i < std::min(count, from + Reach); ++i) {
        const TextElement* e = getElement(i);
        if (e->elementType() != TextElement::Word) {
            continue;
        }
        UnicodeUtil::Ucs4Char c = ' ';
        UnicodeUtil::firstChar(c, static_cast<const TextWordElement*>(e)->text);
        const CharDirection::Kind kind = CharDirection::kindOf(c);
        if (wanted(kind)) {
            return kind;
        }
    }
    return CharDirection::Neutral;
}

bool TextParagraphService::rightToLeft() const
{
    if (direction < 0) {
        // The markup's word first: a paragraph may begin with a word of the
        // other direction (a command, a name, a number).
        const TextElement* styleElement = count > 1 ? getElement(1) : nullptr;
        const QTTextStyle* style = styleElement != nullptr && styleElement->elementType() == TextElement::Style
                                       ? styleElement->getTextStyle()
                                       : nullptr;
        if (style != nullptr && style->direction != 0) {
            direction = style->direction == TextStyle::DirectionRightToLeft ? 1 : 0;
        } else {
            const CharDirection::Kind first = firstKindFrom(
                0, [](CharDirection::Kind kind) { return kind == CharDirection::Left || kind == CharDirection::Right; });
            direction = first == CharDirection::Right ? 1 : 0;
        }
    }
    return direction == 1;
}

CharDirection::Kind TextParagraphService::kindAfter(int element) const
{
    return firstKindFrom(element + 1, [](CharDirection::Kind kind) { return kind != CharDirection::Neutral; });
}

TextParagraphService::Chunk* TextParagraphService::makeChunk(int window) const
{
    const int from = window * ChunkSize;
    const int to = std::min(count, from + ChunkSize);
    // The first span that reaches into the window.
    auto span = std::upper_bound(spans.begin(), spans.end(), from,
                                  [](int index, const ParagraphSpan& p) { return index < p.first + p.count; });
    auto chunk = std::make_unique<Chunk>();
    chunk->elements.reserve(static_cast<std::size_t>(to - from));
    // The bytes of the window's characters.
    std::int64_t low = std::numeric_limits<std::int64_t>::max();
    std::int64_t high = 0;
    for (auto p = span; p != spans.end() && p->first < to; ++p) {
        if (p->element == nullptr) {
            const int first = std::max(from, p->first);
            const int last = std::min(to, p->first + p->count);
            chunk->wordCount += static_cast<std::size_t>(last - first);
            low = std::min(low, p->text + 2 * static_cast<std::int64_t>(first - p->first));
            high = std::max(high, p->text + 2 * static_cast<std::int64_t>(last - p->first));
        }
    }
    if (chunk->wordCount > 0) {
        chunk->words = std::make_unique<TextWordElement[]>(chunk->wordCount);
    }
    const BlockData* block =
        chunk->wordCount > 0 && builder != nullptr ? builder->loadBlock(blockIndex, low, high) : nullptr;
    std::size_t made = 0;
    for (; span != spans.end() && span->first < to; ++span) {
        if (span->element != nullptr) {
            chunk->elements.push_back(span->element);
            continue;
        }
        const int first = std::max(from, span->first);
        const int last = std::min(to, span->first + span->count);
        const std::int64_t offset = span->text + 2 * static_cast<std::int64_t>(first - span->first);
        const bool readable = block != nullptr && block->holds(offset, offset + 2 * (last - first));
        if (!readable) {
            // The block's bytes went missing since the paragraph was decoded:
            // the characters stay empty rather than read past the buffer.
            qDebug().noquote() << "TextParagraphService: the characters of block" << blockIndex << "paragraph"
                               << paragraphIndex << "cannot be read again";
        }
        // The run's units from first on; a surrogate pair's second unit may
        // lie in the next window.
        const int runLeft = span->first + span->count - first;
        for (int k = 0; k < last - first; ++k) {
            TextWordElement* word = &chunk->words[made++];
            if (readable) {
                const auto* bytes = reinterpret_cast<const unsigned char*>(block->at(offset + 2 * k));
                const unsigned unit = bytes[0] | (bytes[1] << 8);
                unsigned next = 0;
                if (UnicodeUtil::isHighSurrogate(unit) && k + 1 < runLeft) {
                    const BlockData* around = block;
                    next = k + 1 < last - first ? (bytes[2] | (bytes[3] << 8)) : unitAt(&around, offset + 2 * (k + 1));
                }
                word->init(unit, next, span->link, span->style);
            } else {
                word->hyperlink = span->link;
                word->style = span->style;
            }
            chunk->elements.push_back(word);
        }
    }
    if (made > 0) {
        resolveWidths(*chunk, from, block);
    }
    if (builder != nullptr) {
        builder->cacheUse()->wordsMade += made;
    }
    const std::size_t bytes = chunkBytes(*chunk);
    windowBytes += bytes;
    hold(static_cast<std::ptrdiff_t>(bytes));
    chunks[static_cast<std::size_t>(window)] = std::move(chunk);
    return chunks[static_cast<std::size_t>(window)].get();
}

UnicodeUtil::Ucs4Char TextParagraphService::unitAt(const BlockData** block, std::int64_t offset) const
{
    // The text around a window may lie in a neighbouring window of the
    // block's bytes.
    if (*block != nullptr && !(*block)->holds(offset, offset + 2)) {
        const BlockData* around = builder->loadBlock(blockIndex, offset, offset + 2);
        *block = around != nullptr ? around : *block;
    }
    if (*block == nullptr || !(*block)->holds(offset, offset + 2)) {
        return ' ';
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>((*block)->at(offset));
    return bytes[0] | (bytes[1] << 8);
}

UnicodeUtil::Ucs4Char TextParagraphService::charAt(const BlockData** block, std::int64_t offset) const
{
    const UnicodeUtil::Ucs4Char unit = unitAt(block, offset);
    if (!UnicodeUtil::isHighSurrogate(unit)) {
        return unit;
    }
    const UnicodeUtil::Ucs4Char next = unitAt(block, offset + 2);
    return UnicodeUtil::isLowSurrogate(next) ? UnicodeUtil::fromSurrogates(unit, next) : UnicodeUtil::ReplacementChar;
}

CharWidthClass::Context TextParagraphService::widthContextBefore(int index, const BlockData** block) const
{
    // The characters before it, back to a cell's start, Reach of them at most,
    // read from the block's bytes: the windows before may not be made.
    std::vector<UnicodeUtil::Ucs4Char> before;
    auto span = std::upper_bound(spans.begin(), spans.end(), index,
                                 [](int i, const ParagraphSpan& p) { return i < p.first + p.count; });
    // From the run holding index on: a window may start inside a run.
    if (span != spans.end()) {
        ++span;
    }
    while (span != spans.begin() && static_cast<int>(before.size()) < CharWidthClass::Reach) {
        --span;
        if (isCell(*span)) {
            break;
        }
        if (span->element != nullptr) {
            continue;
        }
        for (int k = std::min(index, span->first + span->count) - 1;
             k >= span->first && static_cast<int>(before.size()) < CharWidthClass::Reach; --k) {
            const UnicodeUtil::Ucs4Char c = charAt(block, span->text + 2 * static_cast<std::int64_t>(k - span->first));
            if (!UnicodeUtil::isLowSurrogate(c)) {
                before.push_back(c);
            }
        }
    }
    CharWidthClass::Context context;
    for (auto c = before.rbegin(); c != before.rend(); ++c) {
        context = CharWidthClass::after(context, *c);
    }
    return context;
}

CharWidthClass::Strong TextParagraphService::widthTextAfter(int index, const BlockData** block) const
{
    // The characters that follow directly, in runs with nothing between.
    auto span = std::upper_bound(spans.begin(), spans.end(), index,
                                 [](int i, const ParagraphSpan& p) { return i < p.first + p.count; });
    int seen = 0;
    for (int k = index + 1; span != spans.end() && span->element == nullptr && seen < CharWidthClass::Reach;) {
        if (k >= span->first + span->count) {
            ++span;
            continue;
        }
        const UnicodeUtil::Ucs4Char c = charAt(block, span->text + 2 * static_cast<std::int64_t>(k - span->first));
        ++k;
        if (UnicodeUtil::isLowSurrogate(c)) {
            continue;
        }
        const CharWidthClass::Strong strong = CharWidthClass::strongOf(c);
        if (strong != CharWidthClass::NoText) {
            return strong;
        }
        ++seen;
    }
    return CharWidthClass::NoText;
}

void TextParagraphService::resolveWidths(Chunk& chunk, int from, const BlockData* block) const
{
    CharWidthClass::Context context = widthContextBefore(from, &block);
    for (std::size_t k = 0; k < chunk.elements.size(); ++k) {
        TextElement* e = chunk.elements[k];
        if (e->elementType() == TextElement::Control &&
            static_cast<const TextControlElement*>(e)->getCode() == CellKind) {
            context = CharWidthClass::Context();
        }
        if (e->elementType() != TextElement::Word) {
            continue;
        }
        auto* word = static_cast<TextWordElement*>(e);
        if (word->text.empty()) {
            // The second unit of a character past U+FFFF.
            continue;
        }
        UnicodeUtil::Ucs4Char c = ' ';
        UnicodeUtil::firstChar(c, word->text);
        if (c >= 0x800 && word->charType != TextWordElement::FourByte) {
            static const std::string none;
            const std::string& language = word->style != nullptr ? word->style->language : none;
            const bool ambiguous = CharWidthClass::eastAsianWidth(c) == CharWidthClass::Ambiguous;
            const CharWidthClass::Strong next = ambiguous && CharWidthClass::needsTextAfter(context, language)
                                                    ? widthTextAfter(from + static_cast<int>(k), &block)
                                                    : CharWidthClass::NoText;
            word->charType = CharWidthClass::isWide(c, context, language, next) ? TextWordElement::Wide
                                                                                 : TextWordElement::Narrow;
        }
        context = CharWidthClass::after(context, c);
    }
}

std::size_t TextParagraphService::chunkBytes(const Chunk& chunk)
{
    return sizeof(Chunk) + chunk.elements.capacity() * sizeof(TextElement*) +
           chunk.wordCount * sizeof(TextWordElement);
}

void TextParagraphService::countBaseBytes()
{
    // What decoding made: the spans, and for each made element its object
    // (style elements carry a whole style).
    baseBytes = sizeof(*this) + spans.capacity() * sizeof(ParagraphSpan) + chunks.capacity() * sizeof(chunks[0]) +
                links.size() * sizeof(TextHyperlink);
    for (const ParagraphSpan& span : spans) {
        const int type = span.element == nullptr ? TextElement::Word : span.element->elementType();
        if (type == TextElement::Style || type == TextElement::Image) {
            baseBytes += MadeElementBytes;
        }
    }
    hold(static_cast<std::ptrdiff_t>(baseBytes));
}

void TextParagraphService::hold(std::ptrdiff_t bytes) const
{
    if (builder != nullptr) {
        builder->cacheUse()->bytesKept += static_cast<std::size_t>(bytes);
    }
}

void TextParagraphService::releaseWindow(int window)
{
    if (window < 0 || window >= static_cast<int>(chunks.size()) || !chunks[static_cast<std::size_t>(window)]) {
        return;
    }
    const std::size_t bytes = chunkBytes(*chunks[static_cast<std::size_t>(window)]);
    windowBytes -= bytes;
    hold(-static_cast<std::ptrdiff_t>(bytes));
    chunks[static_cast<std::size_t>(window)].reset();
}
