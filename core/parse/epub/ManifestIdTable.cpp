/*
 * Looks up text ids in an open-addressing hash with linear probing, each slot pointing into one
 * shared string of id bytes. Adding and finding share one probe, which stops at the id or at a
 * free slot; growing before the table is more than half full guarantees that free slot.
 */
#include "core/parse/epub/ManifestIdTable.h"

#include <cstdint>

namespace {

constexpr std::size_t FirstSlots = 64;

} // namespace

void ManifestIdTable::clear()
{
    slots.assign(slots.size(), Slot{});
    ids.clear();
    count = 0;
}

std::uint32_t ManifestIdTable::hashOf(std::string_view id)
{
    // FNV-1a: ids are short and alike ("item12", "item13"), which it spreads well.
    std::uint32_t hash = 2166136261u;
    for (const char c : id) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    return hash;
}

std::size_t ManifestIdTable::slotOf(std::string_view id, std::uint32_t hash) const
{
    // The slot count is a power of two, so the mask wraps the probe round the end of the table.
    const std::size_t mask = slots.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const Slot& candidate = slots[slot];
        if (candidate.indexPlusOne == 0 ||
            (candidate.hash == hash && std::string_view(ids).substr(candidate.idStart, candidate.idLength) == id)) {
            return slot;
        }
    }
}

void ManifestIdTable::grow()
{
    std::vector<Slot> old(slots.empty() ? FirstSlots : slots.size() * 2);
    old.swap(slots);
    const std::size_t mask = slots.size() - 1;
    for (const Slot& moved : old) {
        if (moved.indexPlusOne == 0) {
            continue;
        }
        // The ids moved are distinct and carry their hash, so a free slot is enough and no text is
        // compared.
        std::size_t slot = moved.hash & mask;
        while (slots[slot].indexPlusOne != 0) {
            slot = (slot + 1) & mask;
        }
        slots[slot] = moved;
    }
}

bool ManifestIdTable::add(std::string_view id, std::uint32_t index)
{
    // An index or id the slots cannot hold is not added: a package's are far smaller.
    if (index == UINT32_MAX || id.size() > UINT32_MAX - ids.size()) {
        return false;
    }
    // With 64 slots the 33rd id doubles the table: (32 + 1) * 2 = 66. This comes before the probe
    // because growing replaces the slots that the reference below points into.
    if ((count + 1) * 2 > slots.size()) {
        grow();
    }
    const std::uint32_t hash = hashOf(id);
    Slot& slot = slots[slotOf(id, hash)];
    if (slot.indexPlusOne != 0) {
        return false;
    }
    slot = {hash, static_cast<std::uint32_t>(ids.size()), static_cast<std::uint32_t>(id.size()), index + 1};
    ids.append(id);
    ++count;
    return true;
}

std::optional<std::uint32_t> ManifestIdTable::find(std::string_view id) const
{
    // Before the first add there are no slots to probe.
    if (count == 0) {
        return std::nullopt;
    }
    const Slot& slot = slots[slotOf(id, hashOf(id))];
    if (slot.indexPlusOne == 0) {
        return std::nullopt;
    }
    return slot.indexPlusOne - 1;
}
