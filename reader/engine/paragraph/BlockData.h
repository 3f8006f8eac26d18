#pragma once

#include <cstdint>
#include <memory>

// Bytes of one block as read from its block data file: the whole block, or
// a window of a large one. Offsets are the block's own everywhere; data
// holds the bytes from first on.
struct BlockData {
    std::int32_t address = 0;     // offset of the block in its data file
    std::int32_t endAddress = 0;  // address + size
    // length bytes and two spare zero bytes.
    std::unique_ptr<char[]> data;
    std::int32_t size = 0;    // bytes of the block readable when read
    std::int32_t first = 0;   // block offset of data[0]
    std::int32_t length = 0;  // bytes held
    // Only the part the parse had written of a block it was still encoding.
    bool partial = false;

    // Whether the bytes from `from` up to `to` are held.
    bool holds(std::int64_t from, std::int64_t to) const { return first <= from && from <= to && to <= first + length; }
    // The byte at a block offset that holds() covers.
    const char* at(std::int64_t offset) const { return data.get() + (offset - first); }
};
