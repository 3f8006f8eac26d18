#pragma once

// A page cursor: block and page within the block (from 0). (-1, -1) is no page.
struct PageIndexHandle {
    PageIndexHandle() = default;
    PageIndexHandle(int block, int page) : blockIndex(block), pageIndex(page) {}

    int blockIndex = -1;
    int pageIndex = -1;
};

// True for a missing cursor or one that names no page.
inline bool isNonePage(const PageIndexHandle* h) { return h == nullptr || (h->blockIndex == -1 && h->pageIndex == -1); }
