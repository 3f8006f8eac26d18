#pragma once

#include "reader/engine/paragraph/ReadingCacheUse.h"

#include <memory>

class CharBlockCachedStorage;
class ParseFinishData;
struct BlockData;
class Position;
struct TextParagraph;

// Cuts paragraphs out of the cached block bytes of one book.
class ParagraphBuilder {
public:
    explicit ParagraphBuilder(ParseFinishData* parseFinishData);
    ~ParagraphBuilder();

    std::unique_ptr<TextParagraph> createTextParagraph(Position* position);
    // Null when the block cannot be loaded. A paragraph whose recorded start
    // is not inside the block is empty; an end past the block is the block's end.
    std::unique_ptr<TextParagraph> buildTextParagraph(Position* position);

    // The block's bytes, from the storage or read again; null when they
    // cannot be read.
    const BlockData* loadBlock(int block);
    CharBlockCachedStorage* getStorage() { return storage.get(); }
    ReadingCacheUse* cacheUse() { return &use; }

private:
    ParseFinishData* parseFinishData;
    ReadingCacheUse use;
    std::unique_ptr<CharBlockCachedStorage> storage;
};
