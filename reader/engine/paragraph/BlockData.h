#pragma once

#include <cstdint>
#include <memory>

// The bytes of one block as read from its block data file.
struct BlockData {
    std::int32_t address = 0;     // offset of the block in its data file
    std::int32_t endAddress = 0;  // address + size
    std::unique_ptr<char[]> data;
    std::int32_t size = 0;
    // Only the part the parse had written of a block it was still encoding.
    bool partial = false;
};
