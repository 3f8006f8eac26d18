/*
 * Records what a page was laid out from, so that a turn can compare keys before using it.
 */
#include "reader/engine/facade/SparePage.h"

bool SparePage::Key::operator==(const Key& other) const
{
    return mode == other.mode && cursors == other.cursors && starts == other.starts && layout == other.layout &&
           data == other.data && TextPageService::sameArea(area, other.area) && font == other.font;
}

void SparePage::keep(const Key& key, const std::vector<TextPageService::LoadedParagraph>& paragraphs)
{
    made = key;
    readFrom = paragraphs;
    laidOut = true;
}

void SparePage::holdReplaced()
{
    // built stays filled, as after the swap it holds the page that was replaced.
    readFrom.clear();
    laidOut = false;
}

void SparePage::drop()
{
    built.clear();
    readFrom.clear();
    laidOut = false;
}
