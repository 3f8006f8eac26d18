#pragma once

#include "core/foundation/model/PageIndexHandle.h"

// The three page cursors of a reading position, as one value: the page shown
// first, the next page (single) or the right page (double), and in double
// mode the left page of the next spread.
struct PageCursors {
    PageIndexHandle left;
    PageIndexHandle right;
    PageIndexHandle rightEnd;

    bool operator==(const PageCursors& other) const
    {
        return same(left, other.left) && same(right, other.right) && same(rightEnd, other.rightEnd);
    }
    bool operator!=(const PageCursors& other) const { return !(*this == other); }

private:
    static bool same(const PageIndexHandle& a, const PageIndexHandle& b)
    {
        return a.blockIndex == b.blockIndex && a.pageIndex == b.pageIndex;
    }
};
