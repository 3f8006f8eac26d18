#pragma once

#include "reader/engine/paragraph/BlockData.h"

#include <map>
#include <memory>

class ParseFinishData;

// The bytes of every block read so far, kept until the storage goes with the
// book's facade. Not locked: one book's loads are serialised by the facade.
class CharBlockCachedStorage {
public:
    // The largest block the encoder ever writes.
    static constexpr long long MaxBlockSize = 52428800;

    explicit CharBlockCachedStorage(ParseFinishData* parseFinishData);
    ~CharBlockCachedStorage();

    // The cached block or a fresh load; null when the block cannot be read.
    BlockData* loadData(int block);
    // Null (nothing cached, so a later call tries again) for a block outside
    // the tables, one whose paragraphs are known but whose data is not written
    // yet, a file that does not open, a recorded range that is not wholly in
    // the file, or a read that falls short. A block without data reads as the
    // shared empty block, also not cached.
    BlockData* loadBlockData(int block);

private:
    ParseFinishData* parseFinishData;
    std::map<int, std::unique_ptr<BlockData>> blocks;
    BlockData emptyBlock;
};
