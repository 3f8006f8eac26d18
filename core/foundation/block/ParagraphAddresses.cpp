#include "core/foundation/block/ParagraphAddresses.h"

#include <algorithm>

namespace {

bool before(const ParagraphAddresses::Entry& entry, long long paragraph)
{
    return entry.first < paragraph;
}

} // namespace

ParagraphAddresses::ParagraphAddresses(std::initializer_list<Entry> list)
{
    entries.reserve(list.size());
    for (const Entry& entry : list) {
        append(entry.first, entry.second);
    }
}

void ParagraphAddresses::append(long long paragraph, long long offset)
{
    if (entries.empty() || entries.back().first < paragraph) {
        entries.emplace_back(paragraph, offset);
        return;
    }
    // A block encoded again starts its indices over, and a cache loaded into a
    // model that holds paragraphs of a block already adds its own among them.
    const auto place = std::lower_bound(entries.begin(), entries.end(), paragraph, before);
    if (place->first != paragraph) {
        entries.emplace(place, paragraph, offset);
    }
}

const long long* ParagraphAddresses::find(long long paragraph) const
{
    const auto place = std::lower_bound(entries.begin(), entries.end(), paragraph, before);
    return place != entries.end() && place->first == paragraph ? &place->second : nullptr;
}
