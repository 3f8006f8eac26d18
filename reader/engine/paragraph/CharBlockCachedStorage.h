#pragma once

#include "reader/engine/paragraph/BlockData.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <QtGlobal>

class ParseFinishData;
struct ReadingCacheUse;

// The bytes of the blocks read so far, each stamped with the preparation that
// last used it, kept until the paragraph cache lets the least recently used go
// (a block is read again when needed). A block the parse is still writing is
// read as far as it is written, and read again in a later preparation once
// the parse has written more of it, or as soon as it is finished. Not locked:
// one book's loads are serialised by the facade.
class CharBlockCachedStorage {
public:
    // The largest block the encoder ever writes.
    static constexpr long long MaxBlockSize = 52428800;

    // use (not owned) gives the stamp of the preparation in progress.
    CharBlockCachedStorage(ParseFinishData* parseFinishData, ReadingCacheUse* use);
    ~CharBlockCachedStorage();

    // The cached block or a fresh load; null when the block cannot be read.
    BlockData* loadData(int block);
    // The bytes of the block the parse has made readable: its size once
    // known, else what it has written of it so far (0: none); partial tells
    // which.
    qint64 readableBytes(int block, bool* partial = nullptr) const;

    // Calls visit(block, last use) for each block kept.
    template <typename Visit>
    void forEachBlock(Visit visit) const
    {
        for (const auto& entry : blocks) {
            visit(entry.first, entry.second.used);
        }
    }
    // Lets the block's bytes go; pointers into them must no longer be in use.
    void release(int block);
    // Lets go the parts of blocks read again since they were read; called
    // when nothing points into them any more (between two preparations).
    void releaseOutgrown();

private:
    // Null (nothing cached, so a later call tries again) for a block outside
    // the tables, one whose paragraphs are known but whose data is not written
    // yet, a file that does not open, a recorded range that is not wholly in
    // the file, or a read that falls short. A block without data reads as the
    // shared empty block, also not cached.
    BlockData* loadBlockData(int block);
    // Whether the parse has written more of the block than its part read,
    // last used in preparation used, that is to be read now.
    bool isOutgrown(int block, const BlockData& part, std::uint64_t used) const;

    struct Kept {
        std::unique_ptr<BlockData> data;
        std::uint64_t used = 0;
    };

    ParseFinishData* parseFinishData;
    ReadingCacheUse* use;
    std::map<int, Kept> blocks;
    // Parts of blocks read before the parse wrote more of them, which the
    // paragraphs of the current preparation may still point into.
    std::vector<std::unique_ptr<BlockData>> outgrown;
    BlockData emptyBlock;
};
