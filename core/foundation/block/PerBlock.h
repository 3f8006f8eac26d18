#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <stdexcept>
#include <type_traits>
#include <deque>
#include <initializer_list>
#include <utility>

// A table from block number to one entry, read like a std::map (find, at,
// count, operator[] that adds the entry, erase, iteration over the entries
// present in block order as (block, entry) pairs) but kept in slots indexed
// by block, a few hundred bytes of them to an allocation: a long book's
// thousands of blocks cost no tree node each. As in a map, an entry stays
// where it is while others are added (a reader may keep a reference to it),
// and a parse thread may fill the entries of its own blocks while others
// fill theirs once every entry is there. Adding a block past the end makes
// slots up to it; the blocks between stay absent. Blocks are never negative.
template <typename T>
class PerBlock {
    // A slot's block, or Absent.
    using Slot = std::pair<int, T>;
    static constexpr int Absent = -1;

    template <typename SlotIterator, typename Value>
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Slot;
        using difference_type = std::ptrdiff_t;
        using pointer = Value*;
        using reference = Value&;

        Iterator() = default;
        Iterator(SlotIterator at, SlotIterator end) : at(at), end(end) { skipAbsent(); }
        // The const iterator from a mutable one.
        template <typename Other, typename OtherValue,
                  typename = std::enable_if_t<std::is_convertible_v<Other, SlotIterator>>>
        Iterator(const Iterator<Other, OtherValue>& other) : at(other.at), end(other.end)
        {
        }

        reference operator*() const { return *at; }
        pointer operator->() const { return &*at; }
        Iterator& operator++()
        {
            ++at;
            skipAbsent();
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator before = *this;
            ++*this;
            return before;
        }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.at == b.at; }
        friend bool operator!=(const Iterator& a, const Iterator& b) { return a.at != b.at; }

    private:
        template <typename, typename>
        friend class Iterator;

        void skipAbsent()
        {
            while (at != end && at->first == Absent) {
                ++at;
            }
        }

        SlotIterator at{};
        SlotIterator end{};
    };

public:
    using key_type = int;
    using mapped_type = T;
    using value_type = Slot;
    using size_type = std::size_t;
    using iterator = Iterator<typename std::deque<Slot>::iterator, Slot>;
    using const_iterator = Iterator<typename std::deque<Slot>::const_iterator, const Slot>;

    PerBlock() = default;
    // The listed (block, entry) pairs; a block listed again is taken once.
    PerBlock(std::initializer_list<std::pair<int, T>> listed)
    {
        for (const auto& [block, entry] : listed) {
            try_emplace(block, entry);
        }
    }

    iterator begin() { return iterator(entries.begin(), entries.end()); }
    iterator end() { return iterator(entries.end(), entries.end()); }
    const_iterator begin() const { return const_iterator(entries.begin(), entries.end()); }
    const_iterator end() const { return const_iterator(entries.end(), entries.end()); }

    // Entries present.
    size_type size() const { return present; }
    bool empty() const { return present == 0; }

    iterator find(int block)
    {
        return has(block) ? iterator(entries.begin() + static_cast<std::ptrdiff_t>(block), entries.end()) : end();
    }
    const_iterator find(int block) const
    {
        return has(block) ? const_iterator(entries.begin() + static_cast<std::ptrdiff_t>(block), entries.end()) : end();
    }
    size_type count(int block) const { return has(block) ? 1 : 0; }

    T& at(int block)
    {
        if (!has(block)) {
            throw std::out_of_range("PerBlock::at: no entry for the block");
        }
        return entries[static_cast<size_type>(block)].second;
    }
    const T& at(int block) const
    {
        if (!has(block)) {
            throw std::out_of_range("PerBlock::at: no entry for the block");
        }
        return entries[static_cast<size_type>(block)].second;
    }

    // The block's entry, made empty when absent.
    T& operator[](int block) { return slot(block).second; }

    // Makes the block's entry from args unless it is present; the entry and
    // whether it was made.
    template <typename... Args>
    std::pair<iterator, bool> try_emplace(int block, Args&&... args)
    {
        const bool made = !has(block);
        Slot& entry = slot(block);
        if (made) {
            entry.second = T(std::forward<Args>(args)...);
        }
        return {iterator(entries.begin() + static_cast<std::ptrdiff_t>(block), entries.end()), made};
    }
    template <typename... Args>
    std::pair<iterator, bool> emplace(int block, Args&&... args)
    {
        return try_emplace(block, std::forward<Args>(args)...);
    }

    // Removes the block's entry; how many were removed.
    size_type erase(int block)
    {
        if (!has(block)) {
            return 0;
        }
        Slot& entry = entries[static_cast<size_type>(block)];
        entry.first = Absent;
        entry.second = T();
        --present;
        return 1;
    }

    void clear()
    {
        entries.clear();
        present = 0;
    }

    // The same blocks with equal entries.
    friend bool operator==(const PerBlock& a, const PerBlock& b)
    {
        return a.present == b.present && std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    friend bool operator!=(const PerBlock& a, const PerBlock& b) { return !(a == b); }

private:
    bool has(int block) const
    {
        return block >= 0 && static_cast<size_type>(block) < entries.size() &&
               entries[static_cast<size_type>(block)].first != Absent;
    }

    Slot& slot(int block)
    {
        if (block < 0) {
            throw std::out_of_range("PerBlock: negative block");
        }
        const size_type index = static_cast<size_type>(block);
        while (entries.size() <= index) {
            entries.emplace_back(Absent, T());
        }
        Slot& entry = entries[index];
        if (entry.first == Absent) {
            entry.first = block;
            ++present;
        }
        return entry;
    }

    // A slot per block up to the last one added.
    std::deque<Slot> entries;
    size_type present = 0;
};
