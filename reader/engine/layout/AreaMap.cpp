/*
 * Keeps areas sorted by number, each number once, so that look-ups are binary searches. enter
 * keeps the area first entered under a number, while operator[] hands out the slot itself for
 * overwriting.
 */
#include "reader/engine/layout/AreaMap.h"

#include <algorithm>
#include <stdexcept>

namespace {

bool before(const AreaMap::Entry& entry, qint64 number) { return entry.first < number; }

}  // namespace

AreaMap::iterator AreaMap::lowerBound(qint64 number)
{
    return std::lower_bound(entries.begin(), entries.end(), number, before);
}

void AreaMap::enter(qint64 number, ElementArea* area)
{
    if (entries.empty() || entries.back().first < number) {
        entries.emplace_back(number, area);
        return;
    }
    // The entries are not empty and the last number is at least this one, so the iterator can be
    // dereferenced without a check against the end.
    const iterator at = lowerBound(number);
    if (at->first != number) {
        entries.emplace(at, number, area);
    }
}

AreaMap::iterator AreaMap::find(qint64 number)
{
    const iterator at = lowerBound(number);
    return at != entries.end() && at->first == number ? at : entries.end();
}

ElementArea* AreaMap::at(qint64 number) const
{
    const auto found = std::lower_bound(entries.begin(), entries.end(), number, before);
    if (found == entries.end() || found->first != number) {
        throw std::out_of_range("AreaMap::at: no area under this number");
    }
    return found->second;
}

ElementArea*& AreaMap::operator[](qint64 number)
{
    iterator at = lowerBound(number);
    if (at == entries.end() || at->first != number) {
        // A missing number gets a null area at its sorted place; use the returned reference before
        // another insertion moves the entries.
        at = entries.emplace(at, number, nullptr);
    }
    return at->second;
}
