#pragma once

#include "core/foundation/text/CharDirection.h"
#include "core/foundation/text/CharWidthClass.h"
#include "core/parse/xhtml/TextHyperlink.h"
#include "reader/engine/element/TextWordElement.h"
#include "reader/engine/paragraph/ParagraphSpan.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct BlockData;
class ParagraphBuilder;
class ParseFinishData;
class TextElement;

// One decoded paragraph, as layout walks it. Owns its image and style
// elements and the hyperlinks they share; control elements are process-wide
// and never deleted. Element 0 is the control element of the paragraph's own
// kind; element 1, when present, its style element.
//
// The characters are made a window of ChunkSize elements at a time, when an
// element of the window is first asked for, from the block's bytes (read
// again through the builder when the storage has let them go): layout starting
// a page deep inside a long paragraph makes that page's characters only. The
// windows stay until the paragraph's cache releases them between pages.
class TextParagraphService {
public:
    static constexpr int ChunkSize = 1024;

    // A decoded paragraph whose characters the builder's block bytes give.
    TextParagraphService(int block, int paragraph, bool hasText, bool hasImage, std::vector<ParagraphSpan> spans,
                         std::vector<std::unique_ptr<TextHyperlink>> links, ParagraphBuilder* builder,
                         ParseFinishData* parseFinishData);
    // A paragraph of elements made beforehand. Word elements among elements
    // must live in words; every other element except the shared control
    // elements is deleted with the paragraph.
    TextParagraphService(int block, int paragraph, bool hasText, bool hasImage, std::vector<TextElement*> elements,
                         std::vector<std::unique_ptr<TextWordElement[]>> words,
                         std::vector<std::unique_ptr<TextHyperlink>> links, ParagraphBuilder* builder,
                         ParseFinishData* parseFinishData);
    ~TextParagraphService();
    TextParagraphService(const TextParagraphService&) = delete;
    TextParagraphService& operator=(const TextParagraphService&) = delete;

    std::size_t getParagraphElementCount() const { return static_cast<std::size_t>(count); }
    // Throws std::out_of_range outside 0 .. count - 1: callers walk by the
    // count, so an index outside it is a layout fault, not a data fault.
    TextElement* getElement(int i) const;

    // Whether the paragraph reads right to left: as its style says when it
    // says, else when its first strongly directed character is of a
    // right-to-left script. Found once.
    bool rightToLeft() const;
    // The kind of the first letter or digit after element (within a few
    // hundred elements); Neutral when none follows.
    CharDirection::Kind kindAfter(int element) const;

    int getBlockIndex() const { return blockIndex; }
    int getParagraphIndex() const { return paragraphIndex; }
    bool getHasText() const { return hasText; }
    bool getHasImage() const { return hasImage; }
    ParagraphBuilder* getBuilder() const { return builder; }
    ParseFinishData* getParseFinishData() const { return parseFinishData; }

    // The preparation that last used the paragraph or any of its elements.
    std::uint64_t lastUse() const { return used; }
    void markUsed() const { stamp(&used); }
    // Bytes held: the spans and elements made while decoding, and the
    // windows of characters made since. Kept in step in the builder's
    // ReadingCacheUse as well.
    std::size_t memoryBytes() const { return baseBytes + windowBytes; }
    // Calls visit(window, last use) for each window of characters made.
    template <typename Visit>
    void forEachWindow(Visit visit) const
    {
        for (std::size_t c = 0; c < chunks.size(); ++c) {
            if (chunks[c]) {
                visit(static_cast<int>(c), chunks[c]->used);
            }
        }
    }
    // Lets a window's characters go; they are made again when asked for.
    void releaseWindow(int window);

private:
    struct Chunk {
        std::vector<TextElement*> elements;
        std::unique_ptr<TextWordElement[]> words;
        std::size_t wordCount = 0;
        std::uint64_t used = 0;
    };

    Chunk* makeChunk(int window) const;
    // Which characters of the window are wide cells, by the text around them
    // (CharWidthClass); the window's first element is from.
    void resolveWidths(Chunk& chunk, int from, const BlockData* block) const;
    // These read the text around from *block, or from the window of the
    // block's bytes that holds it, which they leave in *block.
    CharWidthClass::Context widthContextBefore(int index, const BlockData** block) const;
    CharWidthClass::Strong widthTextAfter(int index, const BlockData** block) const;
    // The unit at a block offset; a space where there is none.
    UnicodeUtil::Ucs4Char unitAt(const BlockData** block, std::int64_t offset) const;
    // The character whose unit is at offset: a surrogate pair's whole
    // character at its first unit, the second unit as it is.
    UnicodeUtil::Ucs4Char charAt(const BlockData** block, std::int64_t offset) const;
    // The kind of the first character of the first word from element from
    // on (within Reach elements) that is of a kind wanted; Neutral when none.
    template <typename Wanted>
    CharDirection::Kind firstKindFrom(int from, Wanted wanted) const;
    static std::size_t chunkBytes(const Chunk& chunk);
    void stamp(std::uint64_t* slot) const;
    // Counts bytes as held (or, negative, as let go) here and in the builder's use.
    void hold(std::ptrdiff_t bytes) const;
    void countBaseBytes();

    ParagraphBuilder* builder;
    ParseFinishData* parseFinishData;
    int blockIndex;
    int paragraphIndex;
    bool hasText;
    bool hasImage;
    int count = 0;
    std::vector<ParagraphSpan> spans;
    std::vector<std::unique_ptr<TextWordElement[]>> words;
    std::vector<std::unique_ptr<TextHyperlink>> links;
    mutable std::vector<std::unique_ptr<Chunk>> chunks;
    mutable std::uint64_t used = 0;
    std::size_t baseBytes = 0;
    mutable std::size_t windowBytes = 0;
    // 1 right to left, 0 left to right, -1 not yet looked for.
    mutable int direction = -1;
};
