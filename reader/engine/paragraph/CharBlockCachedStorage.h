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

// The bytes of the blocks read so far, in windows: a block no larger than a
// window is read whole, a larger one as the aligned windows around the bytes
// asked for, so that a paragraph of a large block costs a read of its
// neighbourhood, not of the block. Each window is stamped with the
// preparation that last used it and kept until the paragraph cache lets the
// least recently used go (it is read again when needed). A block the parse
// is still writing is read as far as it is written, and read again in a
// later preparation once the parse has written more of it, or as soon as it
// is finished. Not locked: one book's loads are serialised by the facade.
class CharBlockCachedStorage {
public:
    // The largest block the encoder ever writes.
    static constexpr long long MaxBlockSize = 52428800;
    static constexpr qint64 DefaultWindowBytes = 256 * 1024;

    // use (not owned) gives the stamp of the preparation in progress.
    CharBlockCachedStorage(ParseFinishData* parseFinishData, ReadingCacheUse* use,
                           qint64 windowBytes = DefaultWindowBytes);
    ~CharBlockCachedStorage();

    // Bytes of the block holding its offsets from `from` up to `to`, both
    // first brought within the bytes readable: a kept window or a fresh
    // read. Null when the block cannot be read. What it returns stays valid
    // until the next preparation starts.
    BlockData* loadData(int block, qint64 from, qint64 to);
    // The bytes of the block the parse has made readable: its size once
    // known, else what it has written of it so far (0: none); partial tells
    // which.
    qint64 readableBytes(int block, bool* partial = nullptr) const;

    // Calls visit(block, first byte, last use) for each window kept.
    template <typename Visit>
    void forEachWindow(Visit visit) const
    {
        for (const auto& inBlock : blocks) {
            for (const auto& entry : inBlock.second) {
                visit(inBlock.first, entry.first, entry.second.used);
            }
        }
    }
    // Lets the window of the block starting at first go; pointers into it
    // must no longer be in use.
    void release(int block, qint64 first);
    // Lets go the windows read again or superseded since they were read;
    // called when nothing points into them any more (between two
    // preparations).
    void releaseOutgrown();

private:
    // Reads the windows around the bytes asked for. Null (nothing cached, so
    // a later call tries again) for a block outside the tables, one whose
    // paragraphs are known but whose data is not written yet, a file that
    // does not open, a recorded range that is not wholly in the file, or a
    // read that falls short. A block without data reads as the shared empty
    // block, also not cached.
    BlockData* loadWindow(int block, qint64 from, qint64 to);
    // Whether the parse has written more of the block than its part read,
    // last used in preparation used, that is to be read now.
    bool isOutgrown(int block, const BlockData& part, std::uint64_t used) const;

    struct Kept {
        std::unique_ptr<BlockData> data;
        std::uint64_t used = 0;
    };

    ParseFinishData* parseFinishData;
    ReadingCacheUse* use;
    qint64 windowBytes;
    // Per block, its windows by their first byte.
    std::map<int, std::map<qint64, Kept>> blocks;
    // Windows read before the parse wrote more of their block, or covered
    // since by a larger read, which the current preparation may still point
    // into.
    std::vector<std::unique_ptr<BlockData>> outgrown;
    BlockData emptyBlock;
};
