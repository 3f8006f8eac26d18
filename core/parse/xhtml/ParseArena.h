#pragma once

#include <cstddef>
#include <memory>
#include <vector>

// Memory for one parse's many small allocations, given out in order from
// large blocks and taken back all at once: nothing is freed one by one, and
// the blocks, kept for the next parse, are not faulted in again.
class ParseArena {
public:
    // Aligned for any type; null when no memory is left.
    void* allocate(std::size_t size);
    // Everything allocated is free again; what used it must be gone.
    void reset();

private:
    struct Block {
        std::unique_ptr<char[]> bytes;
        std::size_t size;
    };
    static constexpr std::size_t BlockBytes = 1 << 20;

    std::vector<Block> blocks;
    std::size_t current = 0;  // the block allocations come from
    std::size_t used = 0;     // bytes of it given out
};
