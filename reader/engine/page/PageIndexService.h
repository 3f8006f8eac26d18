#pragma once

#include "core/foundation/model/PageIndexHandle.h"
#include "reader/engine/page/PageCursors.h"

#include <QString>

// Where the reader stands in one open book: the page mode and three page
// cursors. The cursors keep their identity for the service's life; setting one
// copies the two numbers, so a caller's handle never becomes part of the service.
// Guarded by the reading service's mutex like the rest of the page state.
class PageIndexService {
public:
    enum PageNum {
        SinglePage = 1,
        DoublePage = 2
    };

    // The value a cursor takes when there is no page: (-1, -1).
    static const PageIndexHandle* const NonePageIndex;

    PageIndexService() = default;
    PageIndexService(const PageIndexService&) = delete;
    PageIndexService& operator=(const PageIndexService&) = delete;

    PageNum getPageNum() const { return pageNum; }
    void setPageNum(PageNum mode) { pageNum = mode; }

    // How the reading settings store a mode: "2" for double page, "1" otherwise.
    static QString getPageNumString(PageNum mode);

    // A null handle clears the cursor to (-1, -1).
    void setPageIndexLeft(const PageIndexHandle* handle);
    void setPageIndexRight(const PageIndexHandle* handle);
    void setPageIndexRightEnd(const PageIndexHandle* handle);

    // The cursors themselves; owned by the service.
    PageIndexHandle* getPageIndexLeft() { return &left; }
    PageIndexHandle* getPageIndexRight() { return &right; }
    PageIndexHandle* getPageIndexRightEnd() { return &rightEnd; }

    PageCursors cursors() const { return {left, right, rightEnd}; }
    void setCursors(const PageCursors& to)
    {
        left = to.left;
        right = to.right;
        rightEnd = to.rightEnd;
    }

private:
    PageNum pageNum = DoublePage;
    PageIndexHandle left;      // the page shown first
    PageIndexHandle right;     // single: the next page; double: the right page
    PageIndexHandle rightEnd;  // double: the left page of the next spread
};
