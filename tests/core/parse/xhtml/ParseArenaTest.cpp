// A parse's memory comes from blocks kept from one parse to the next.
#include "core/parse/xhtml/ParseArena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

TEST(ParseArenaTest, GivesAlignedSeparateMemoryAndTheSameAgainAfterReset)
{
    ParseArena arena;
    // Small, odd, one larger than a block, and small again after it.
    const std::size_t sizes[] = {1, 24, 7, 3 << 20, 40, 1000};
    std::vector<char*> given;
    for (std::size_t size : sizes) {
        char* const at = static_cast<char*>(arena.allocate(size));
        ASSERT_NE(nullptr, at) << size;
        EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(at) % alignof(std::max_align_t)) << size;
        std::memset(at, static_cast<int>(given.size()), size);
        given.push_back(at);
    }
    for (std::size_t k = 0; k < given.size(); ++k) {
        EXPECT_EQ(static_cast<char>(k), given[k][0]) << sizes[k];
        EXPECT_EQ(static_cast<char>(k), given[k][sizes[k] - 1]) << sizes[k];
    }
    arena.reset();
    EXPECT_EQ(given.front(), arena.allocate(sizes[0]));
    EXPECT_EQ(given[1], arena.allocate(sizes[1]));
}

}  // namespace
