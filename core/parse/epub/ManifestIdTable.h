#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The manifest's ids and the index of the item each names, for the spine's
// and the table of contents' lookups. An open hash over one string of ids:
// a long book's thousands of items add no string or node each.
class ManifestIdTable {
public:
    // Forgets every id; keeps the room taken.
    void clear();
    // Maps id to index unless the id is there already: the first item of an
    // id wins. Whether it was added.
    bool add(std::string_view id, std::uint32_t index);
    // The index id maps to; none for an id no item had.
    std::optional<std::uint32_t> find(std::string_view id) const;
    std::size_t size() const { return count; }

private:
    struct Slot {
        std::uint32_t hash;
        std::uint32_t idStart;
        std::uint32_t idLength;
        // The item's index plus one; 0 marks a free slot.
        std::uint32_t indexPlusOne;
    };

    static std::uint32_t hashOf(std::string_view id);
    // The slot holding id, or the free slot where it would go.
    std::size_t slotOf(std::string_view id, std::uint32_t hash) const;
    void grow();

    // A power of two, at least twice count once anything was added.
    std::vector<Slot> slots;
    std::string ids;
    std::size_t count = 0;
};
