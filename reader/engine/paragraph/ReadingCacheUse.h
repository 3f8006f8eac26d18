#pragma once

#include <cstddef>
#include <cstdint>

// Shared by one book's paragraph cache and block storage: the number of the
// page preparation in progress, which every block, paragraph and run of
// characters records when used so the least recently used go first; and the
// characters made so far, which tells how much decoding a page cost; and the
// bytes the blocks, paragraphs and characters kept hold, which each adds and
// takes back itself.
struct ReadingCacheUse {
    std::uint64_t generation = 1;
    std::uint64_t wordsMade = 0;
    std::size_t bytesKept = 0;
};
