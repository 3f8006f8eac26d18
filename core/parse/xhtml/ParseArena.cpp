/*
 * Hands out memory by moving an offset through a list of blocks, adding a block when none has room
 * left.
 */
#include "core/parse/xhtml/ParseArena.h"

#include <algorithm>
#include <new>

void* ParseArena::allocate(std::size_t size)
{
    constexpr std::size_t align = alignof(std::max_align_t);
    // Keeps every offset aligned: with an alignment of 16, a request for 20 bytes takes 32.
    size = (size + align - 1) / align * align;
    // Moving on gives up the rest of a block until reset().
    for (; current < blocks.size(); ++current, used = 0) {
        if (blocks[current].size - used >= size) {
            void* const at = blocks[current].bytes.get() + used;
            used += size;
            return at;
        }
    }
    const std::size_t bytes = std::max(size, BlockBytes);
    std::unique_ptr<char[]> block(new (std::nothrow) char[bytes]);
    if (!block) {
        return nullptr;
    }
    blocks.push_back(Block{std::move(block), bytes});
    current = blocks.size() - 1;
    used = size;
    return blocks.back().bytes.get();
}

void ParseArena::reset()
{
    current = 0;
    used = 0;
}
