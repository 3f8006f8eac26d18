/*
 * Walks the bytes of one paragraph entry by entry and turns them into spans with running element
 * indices. The reading method takes the opening entry and the outer level itself and hands each
 * later entry to a dispatcher. A begin entry recurses into a nested level, which calls the
 * dispatcher again until its end entry. Positions are block offsets throughout, and each step
 * returns the offset where the next one starts. Once the data is found damaged, the steps return
 * the paragraph's end, so all levels unwind.
 */
#include "reader/engine/paragraph/ParagraphProcessor.h"

#include "core/foundation/io/FSManager.h"
#include "core/parse/xhtml/TextHyperlink.h"
#include "reader/engine/element/TextControlElement.h"
#include "reader/engine/element/TextImageElement.h"
#include "reader/engine/element/TextStyleElement.h"
#include "reader/engine/paragraph/TextParagraph.h"
#include "reader/engine/parse/ParseFinishData.h"

#include <QDebug>

namespace {

// Matched against the low byte of an entry's first unit; an entry with another code is passed over
// as a single two-byte unit.
enum Code : unsigned { Text = 1, Image = 15, Begin = 30, End = 31, Style = 60 };
constexpr int HyperlinkKind = 53;

}  // namespace

// The paragraph's info must be filled in beforehand, since its data pointer, window start and end
// are copied here.
ParagraphProcessor::ParagraphProcessor(ParseFinishData* parseFinishData, TextParagraph* paragraph,
                                       std::vector<ParagraphSpan>* spans,
                                       std::vector<std::unique_ptr<TextHyperlink>>* links)
    : parseFinishData(parseFinishData),
      paragraph(paragraph),
      spans(spans),
      links(links),
      data(reinterpret_cast<const unsigned char*>(paragraph->info.data)),
      first(paragraph->info.first),
      end(paragraph->info.end)
{
}

int ParagraphProcessor::char2int(char first, char second)
{
    if (second == 0) {
        return static_cast<unsigned char>(first);
    }
    return ((static_cast<unsigned char>(first) << 6) & 0x3FF) | (static_cast<unsigned char>(second) & 0x3F);
}

// The buffer may begin in the middle of the block, hence the subtraction. Nothing is checked here:
// callers must have tested the offset first.
unsigned char ParagraphProcessor::byteAt(std::int64_t offset) const { return data[offset - first]; }

// Low byte first: bytes 0x34 0x12 give 0x1234. Both bytes must be inside the paragraph.
unsigned ParagraphProcessor::unitAt(std::int64_t offset) const { return byteAt(offset) | (byteAt(offset + 1) << 8); }

bool ParagraphProcessor::fits(std::int64_t offset, std::int64_t n)
{
    if (damaged) {
        return false;
    }
    // Subtracting n from end avoids overflow in offset + n. With end 100, four bytes fit at 96 but
    // not at 97.
    if (offset >= 0 && n >= 0 && offset <= end - n) {
        return true;
    }
    damage(offset);
    return false;
}

// The length is the header's last unit, so it lies at p + 2 for a 4-byte header and at p + 4 for a
// 6-byte one.
bool ParagraphProcessor::payload(std::int64_t p, int header, int* length)
{
    if (!fits(p, header)) {
        return false;
    }
    *length = static_cast<int>(unitAt(p + header - 2));
    return fits(p + header, *length);
}

void ParagraphProcessor::damage(std::int64_t offset)
{
    if (damaged) {
        return;
    }
    damaged = true;
    qDebug().noquote() << "ParagraphProcessor: damaged block data in block" << paragraph->blockIndex << "paragraph"
                       << paragraph->paragraphIndex << "at" << offset << "(paragraph ends at" << end << ")";
}

void ParagraphProcessor::readParagraphDataBuildTextElement()
{
    if (data == nullptr) {
        qDebug().noquote() << "ParagraphProcessor " << "blockData == nullptr";
        return;
    }
    std::int64_t p = paragraph->info.start;
    if (p >= end) {
        return;
    }
    // The paragraph opens with its own kind; what that kind encloses is the
    // paragraph's outer level, whose end entries are skipped.
    if (!fits(p, 4)) {
        return;
    }
    if (byteAt(p) != Begin) {
        damage(p);
        return;
    }
    append(TextControlElement::createTextControlElement(byteAt(p + 2)));
    // Read only to get past them; the outer level's attributes are not used.
    std::map<int, int> ignored;
    p = attributes(p + 4, &ignored);
    TextStyleElement* style = nullptr;
    while (p < end && !damaged) {
        bool ended = false;
        p = entry(p, nullptr, &style, &ended);
    }
}

// Whatever the entry, the result is at least two bytes further on or the paragraph's end, which is
// what makes the calling loops finish.
std::int64_t ParagraphProcessor::entry(std::int64_t p, TextHyperlink* link, TextStyleElement** style, bool* ended)
{
    if (!fits(p, 2)) {
        return end;
    }
    int length = 0;
    switch (byteAt(p)) {
    case Text:
        if (!payload(p, 4, &length)) {
            return end;
        }
        processTextEntry(p + 4, length, link, *style);
        return p + 4 + length;
    case Image:
        if (!payload(p, 6, &length)) {
            return end;
        }
        processImageEntry(static_cast<int>(unitAt(p + 2)), link, *style);
        return p + 6 + length;
    case Begin:
        return fits(p, 4) ? parserControl(p, link) : end;
    case End:
        *ended = true;
        return fits(p, 4) ? p + 4 : end;
    case Style: {
        if (!payload(p, 4, &length)) {
            return end;
        }
        // The new style replaces the level's current one, so it applies to the text and images
        // after it, not to those before.
        auto element = new TextStyleElement();
        element->getTextStyle()->init(reinterpret_cast<const char*>(data), static_cast<long>(p + 4 - first), length);
        append(element);
        *style = element;
        return p + 4 + length;
    }
    default:
        return p + 2;
    }
}

std::int64_t ParagraphProcessor::attributes(std::int64_t p, std::map<int, int>* values)
{
    // An empty list is a lone 0 flag; a list starts with the flag 1 and an odd
    // id, which a text entry (even length) never does.
    if (p + 2 > end) {
        return p;
    }
    if (unitAt(p) == 0) {
        return p + 2;
    }
    // Tested without fits(), because having no list here is not damage: p comes back unchanged and
    // decoding goes on from it.
    if (p + 4 > end || unitAt(p) != 1 || (unitAt(p + 2) & 1) == 0) {
        return p;
    }
    // Units 1, 3, 7, 0 store 7 under id 3 and return p + 8. A repeated id keeps its last value.
    while (fits(p, 2) && unitAt(p) == 1) {
        if (!fits(p + 2, 4)) {
            return end;
        }
        (*values)[byteAt(p + 2)] = static_cast<int>(unitAt(p + 4));
        p += 6;
    }
    if (!damaged && unitAt(p) != 0) {
        damage(p);
    }
    return damaged ? end : p + 2;
}

std::int64_t ParagraphProcessor::parserControl(std::int64_t p, TextHyperlink* link)
{
    // Levels recurse through entry() and parser(), so the limit is tested before going deeper.
    if (depth == MaxDepth) {
        damage(p);
        return end;
    }
    const unsigned char kind = byteAt(p + 2);
    append(TextControlElement::createTextControlElement(kind));
    std::map<int, int> values;
    p = attributes(p + 4, &values);
    if (kind == HyperlinkKind) {
        auto at = [&values](int key) {
            const auto found = values.find(key);
            return found == values.end() ? -1 : found->second;
        };
        // A missing attribute is passed as -1. The raw pointer stays good as the vector grows,
        // because only the owning pointers move. The enclosing link applies again after this
        // level, as link is a local copy.
        links->push_back(std::make_unique<TextHyperlink>(at(3), at(1), at(2)));
        link = links->back().get();
    }
    ++depth;
    p = parser(p, link);
    --depth;
    return p;
}

std::int64_t ParagraphProcessor::parser(std::int64_t p, TextHyperlink* link)
{
    // Each level starts without a style, and its own styles end with it.
    TextStyleElement* style = nullptr;
    while (p < end && !damaged) {
        bool ended = false;
        p = entry(p, link, &style, &ended);
        if (ended) {
            return p;
        }
    }
    // A level still open at the paragraph's end simply closes there, without being marked damaged.
    return p;
}

void ParagraphProcessor::append(TextElement* element)
{
    ParagraphSpan span;
    span.first = elementCount++;
    span.element = element;
    spans->push_back(span);
}

void ParagraphProcessor::processTextEntry(std::int64_t t, int length, TextHyperlink* link, TextStyleElement* style)
{
    // Two bytes per character; an odd last byte is left out of the run, though the caller still
    // steps over it.
    const int count = length / 2;
    if (count == 0) {
        return;
    }
    ParagraphSpan run;
    run.first = elementCount;
    run.count = count;
    run.text = t;
    run.link = link;
    run.style = style == nullptr ? nullptr : style->getTextStyle();
    spans->push_back(run);
    // The whole run takes its indices at once: 8 bytes starting at element 5 cover 5 to 8, and the
    // next element is 9.
    elementCount += count;
    hasText = true;
}

void ParagraphProcessor::processImageEntry(int image, TextHyperlink* link, TextStyleElement* style)
{
    const int block = paragraph->blockIndex;
    // The paginator counts only images that got a displayed size, and element
    // indices must agree with its page starts.
    if (parseFinishData->getImageThumbnailSize(block, image) == nullptr) {
        return;
    }
    const std::string path = parseFinishData->getBlockIndexImagePath(block, image);
    const std::string delimiter = FSManager::Instance()->fileNameDelimiter();
    // An empty delimiter would match at position 0, so it counts as not found and the whole path
    // becomes the entry name. Only the first match splits: with ":" as delimiter, a:b:c gives
    // archive a and entry b:c.
    const std::size_t at = delimiter.empty() ? std::string::npos : path.find(delimiter);
    std::string archive;
    std::string entryName = path;
    if (at != std::string::npos) {
        archive = path.substr(0, at);
        entryName = path.substr(at + delimiter.size());
    }
    auto element = new TextImageElement(archive, entryName, false, link, style);
    element->blockIndex = block;
    element->imageId = image;
    append(element);
    hasImage = true;
}
