#pragma once

#include "reader/engine/api/CloseType.h"

#include <vector>

class ReadAreaInterface;

// The reading window's pop-ups that are open, in the order they opened (a
// kind may stand more than once). Touched on the UI thread only.
class PopupCloseList {
public:
    void addCloseType(CloseType type) { pending.push_back(type); }
    bool isNeedClose() const { return !pending.empty(); }
    // Closes each listed pop-up in order, empties the list and gives the
    // focus back to the reading area, also when nothing was open.
    void runClose(ReadAreaInterface* area);
    void clearClose() { pending.clear(); }

private:
    std::vector<CloseType> pending;
};
