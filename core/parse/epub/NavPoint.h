#pragma once

#include <cstddef>
#include <string>
#include <vector>

// One entry of an NCX navigation map. The NCXReader that made it owns it; the
// children are listed in document order but not owned, so a deeply nested map
// is released without recursion.
struct NavPoint {
    NavPoint(int playOrder, std::size_t level) : playOrder(playOrder), level(level) {}

    std::vector<NavPoint*> children;
    int playOrder;
    // Nesting depth: 0 for the entries directly under the navigation map.
    std::size_t level;
    // The label.
    std::string text;
    // The percent-decoded "src" of the entry's content element(s).
    std::string contentHref;
};
