#pragma once

#include "core/parse/xhtml/HtmlTableTD.h"

#include <memory>
#include <vector>

// The row being read: the paragraph begun for it, its cells in document order
// and, once laid out, its estimated height in pixels.
class HtmlTableTR {
public:
    int paragraph = -1;
    std::vector<std::unique_ptr<HtmlTableTD>> cells;
    int height = 0;
};
