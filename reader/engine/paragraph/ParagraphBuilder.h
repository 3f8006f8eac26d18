#pragma once

#include "reader/engine/paragraph/CharBlockCachedStorage.h"
#include "reader/engine/paragraph/ReadingCacheUse.h"

#include <cstdint>
#include <memory>

class ParseFinishData;
class Position;
struct TextParagraph;

// Cuts paragraphs out of the cached block bytes of one book.
class ParagraphBuilder {
public:
    // windowBytes: the bytes the storage reads at a time of a large block.
    explicit ParagraphBuilder(ParseFinishData* parseFinishData,
                              std::int64_t windowBytes = CharBlockCachedStorage::DefaultWindowBytes);
    ~ParagraphBuilder();

    std::unique_ptr<TextParagraph> createTextParagraph(Position* position);
    // Null when the block cannot be loaded. A paragraph whose recorded start
    // is not inside the block is empty; an end past the block is the block's end.
    std::unique_ptr<TextParagraph> buildTextParagraph(Position* position);

    // Bytes of the block holding its offsets from `from` up to `to` (within
    // what is readable), from the storage or read again; null when they
    // cannot be read.
    const BlockData* loadBlock(int block, std::int64_t from, std::int64_t to);
    // Bytes of the block holding the paragraph, as buildTextParagraph reads them.
    const BlockData* loadParagraph(int block, int paragraph);
    CharBlockCachedStorage* getStorage() { return storage.get(); }
    ReadingCacheUse* cacheUse() { return &use; }

private:
    ParseFinishData* parseFinishData;
    ReadingCacheUse use;
    std::unique_ptr<CharBlockCachedStorage> storage;
};
