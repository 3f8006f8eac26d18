#pragma once

#include <cstdint>

// Where one paragraph lies in its block's bytes.
struct ParagraphDataInfo {
    // Bytes of the block from offset first on, holding the paragraph; not owned.
    const char* data = nullptr;
    std::int64_t first = 0;
    std::int64_t start = 0;      // first byte of the paragraph
    std::int64_t end = 0;        // one past its last byte
    std::int64_t blockSize = 0;
    // Read from the part of a block the parse was still writing.
    bool partial = false;
};
