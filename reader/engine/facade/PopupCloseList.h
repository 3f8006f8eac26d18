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
    void runClose(ReadAreaInterface* area) { close(take(), area); }
    void clearClose() { pending.clear(); }
    // The listed pop-ups; the list is left empty.
    std::vector<CloseType> take();
    // Closes the given pop-ups in order, then gives the focus back.
    static void close(const std::vector<CloseType>& types, ReadAreaInterface* area);

private:
    std::vector<CloseType> pending;
};
