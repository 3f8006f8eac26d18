#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

// The length properties of one TextStyle: at most one Unit per property key,
// visited in ascending key order. Styles are made, combined and dropped for
// every element of a book, so the entries live in a fixed slot per key inside
// the style instead of in nodes of their own. Used like a std::map of key to
// Unit; Key is TextStyle::Style and its keys run from First to Last.
template <typename Key, typename Unit, int First, int Last>
class TextStyleUnits {
public:
    typedef std::pair<Key, Unit> value_type;

    template <typename Owner, typename Value>
    class Iterator {
    public:
        Iterator(Owner* owner, int slot) : owner(owner), slot(slot) {}
        Value& operator*() const { return owner->entries[slot]; }
        Value* operator->() const { return &owner->entries[slot]; }
        Iterator& operator++()
        {
            slot = owner->nextSet(slot + 1);
            return *this;
        }
        bool operator==(const Iterator& other) const { return slot == other.slot; }
        bool operator!=(const Iterator& other) const { return slot != other.slot; }

    private:
        Owner* owner;
        int slot;
    };
    typedef Iterator<TextStyleUnits, value_type> iterator;
    typedef Iterator<const TextStyleUnits, const value_type> const_iterator;

    // The entries are left unmade: only those marked present are ever read.
    TextStyleUnits() {}
    TextStyleUnits(const TextStyleUnits& other) : present(other.present) { copyEntries(other); }
    TextStyleUnits& operator=(const TextStyleUnits& other)
    {
        if (this != &other) {
            present = other.present;
            copyEntries(other);
        }
        return *this;
    }
    ~TextStyleUnits() {}

    iterator begin() { return iterator(this, nextSet(0)); }
    iterator end() { return iterator(this, SlotCount); }
    const_iterator begin() const { return const_iterator(this, nextSet(0)); }
    const_iterator end() const { return const_iterator(this, SlotCount); }

    bool empty() const { return present == 0; }
    // The keys present, one bit each.
    std::uint32_t keys() const { return present; }
    std::size_t size() const { return static_cast<std::size_t>(__builtin_popcount(present)); }
    void clear() { present = 0; }

    iterator find(Key key) { return iterator(this, has(key) ? slotOf(key) : SlotCount); }
    const_iterator find(Key key) const { return const_iterator(this, has(key) ? slotOf(key) : SlotCount); }
    std::size_t count(Key key) const { return has(key) ? 1 : 0; }

    // Adds the entry unless the key has one; a key outside the range is refused.
    std::pair<iterator, bool> emplace(Key key, const Unit& unit)
    {
        if (!inRange(key)) {
            return {end(), false};
        }
        const int slot = slotOf(key);
        if (has(key)) {
            return {iterator(this, slot), false};
        }
        put(slot, key, unit);
        return {iterator(this, slot), true};
    }

    // The key's entry, added as Unit() when missing. Keys must be in the range.
    Unit& operator[](Key key)
    {
        const int slot = slotOf(key);
        if (!has(key)) {
            put(slot, key, Unit());
        }
        return entries[slot].second;
    }

    // The mask bit of a key in the range.
    static std::uint32_t maskOf(Key key) { return bit(slotOf(key)); }
    static constexpr std::uint32_t AllKeys =
        Last - First + 1 >= 32 ? ~std::uint32_t(0) : (std::uint32_t(1) << (Last - First + 1)) - 1;

    // Adds a copy of each entry of other whose key is in mask and missing here
    // and whose Unit passes take.
    template <typename Take>
    void fillFrom(const TextStyleUnits& other, std::uint32_t mask, Take take)
    {
        std::uint32_t missing = other.present & ~present & mask;
        while (missing != 0) {
            const int slot = __builtin_ctz(missing);
            missing &= missing - 1;
            if (take(other.entries[slot].second)) {
                put(slot, other.entries[slot].first, other.entries[slot].second);
            }
        }
    }

    std::size_t erase(Key key)
    {
        if (!has(key)) {
            return 0;
        }
        present &= ~bit(slotOf(key));
        return 1;
    }

private:
    static constexpr int SlotCount = Last - First + 1;
    static_assert(SlotCount > 0 && SlotCount <= 32, "the keys must fit one 32-bit mask");

    static bool inRange(Key key) { return key >= First && key <= Last; }
    static int slotOf(Key key) { return static_cast<int>(key) - First; }
    static std::uint32_t bit(int slot) { return std::uint32_t(1) << slot; }
    bool has(Key key) const { return inRange(key) && (present & bit(slotOf(key))) != 0; }
    int nextSet(int slot) const
    {
        const std::uint32_t left = slot >= SlotCount ? 0 : present >> slot;
        return left == 0 ? SlotCount : slot + __builtin_ctz(left);
    }
    void put(int slot, Key key, const Unit& unit)
    {
        new (&entries[slot]) value_type(key, unit);
        present |= bit(slot);
    }
    void copyEntries(const TextStyleUnits& other)
    {
        for (int slot = nextSet(0); slot < SlotCount; slot = nextSet(slot + 1)) {
            new (&entries[slot]) value_type(other.entries[slot]);
        }
    }

    static_assert(std::is_trivially_destructible<value_type>::value, "entries are overwritten in place");
    union {
        value_type entries[SlotCount];
    };
    std::uint32_t present = 0;
};
