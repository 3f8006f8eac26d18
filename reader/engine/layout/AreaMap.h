#pragma once

#include <QtGlobal>

#include <utility>
#include <vector>

class ElementArea;

// Placed areas by their packed position numbers, kept as one sorted array:
// a page enters every character it shows, mostly in the order of their
// positions, so an entry is appended without a search or a node of its own,
// and the array keeps its room from one page to the next.
class AreaMap {
public:
    using Entry = std::pair<qint64, ElementArea*>;
    using iterator = std::vector<Entry>::iterator;
    using const_iterator = std::vector<Entry>::const_iterator;

    // Enters the area unless the number is held already (the first area stays).
    void enter(qint64 number, ElementArea* area);
    iterator find(qint64 number);
    // The area under the number; throws std::out_of_range when none is.
    ElementArea* at(qint64 number) const;
    // The area under the number, entered as null when none is.
    ElementArea*& operator[](qint64 number);
    iterator erase(iterator at) { return entries.erase(at); }
    void clear() { entries.clear(); }

    bool empty() const { return entries.empty(); }
    std::size_t size() const { return entries.size(); }
    iterator begin() { return entries.begin(); }
    iterator end() { return entries.end(); }
    const_iterator begin() const { return entries.begin(); }
    const_iterator end() const { return entries.end(); }

private:
    iterator lowerBound(qint64 number);

    std::vector<Entry> entries;
};
