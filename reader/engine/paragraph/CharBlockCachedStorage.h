#pragma once

#include "reader/engine/paragraph/BlockData.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

class ParseFinishData;
struct ReadingCacheUse;

// The bytes of the blocks read so far, each stamped with the preparation that
// last used it, kept until the paragraph cache lets the least recently used go
// (a block is read again when needed). Not locked: one book's loads are
// serialised by the facade.
class CharBlockCachedStorage {
public:
    // The largest block the encoder ever writes.
    static constexpr long long MaxBlockSize = 52428800;

    // use (not owned) gives the stamp of the preparation in progress.
    CharBlockCachedStorage(ParseFinishData* parseFinishData, ReadingCacheUse* use);
    ~CharBlockCachedStorage();

    // The cached block or a fresh load; null when the block cannot be read.
    BlockData* loadData(int block);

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

private:
    // Null (nothing cached, so a later call tries again) for a block outside
    // the tables, one whose paragraphs are known but whose data is not written
    // yet, a file that does not open, a recorded range that is not wholly in
    // the file, or a read that falls short. A block without data reads as the
    // shared empty block, also not cached.
    BlockData* loadBlockData(int block);

    struct Kept {
        std::unique_ptr<BlockData> data;
        std::uint64_t used = 0;
    };

    ParseFinishData* parseFinishData;
    ReadingCacheUse* use;
    std::map<int, Kept> blocks;
    BlockData emptyBlock;
};
