#pragma once

#include <cstddef>
#include <initializer_list>
#include <utility>
#include <vector>

// The paragraphs of one block, each with the offset of its start inside the
// block's data, in paragraph order. The encoder and the cache reader record
// paragraphs in order, so they go to the end of a vector: no allocation per
// paragraph, and nothing to walk when the table goes.
class ParagraphAddresses {
public:
    // paragraph index, offset inside the block
    using Entry = std::pair<long long, long long>;
    using const_iterator = std::vector<Entry>::const_iterator;

    ParagraphAddresses() = default;
    // Appends the entries in turn.
    ParagraphAddresses(std::initializer_list<Entry> list);

    // Records where the paragraph starts; the first start of an index wins.
    // An index below the last one still goes to its place.
    void append(long long paragraph, long long offset);
    // The paragraph's offset, or null when it is not recorded.
    const long long* find(long long paragraph) const;

    std::size_t size() const { return entries.size(); }
    bool empty() const { return entries.empty(); }
    void clear() { entries.clear(); }
    const_iterator begin() const { return entries.begin(); }
    const_iterator end() const { return entries.end(); }

    bool operator==(const ParagraphAddresses& other) const { return entries == other.entries; }

private:
    std::vector<Entry> entries;
};
