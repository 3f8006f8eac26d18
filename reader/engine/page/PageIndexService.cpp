/*
 * Writes a reading position into the three cursors through one shared helper, number by number, so
 * pointers from the getters stay valid and show the new position.
 */
#include "reader/engine/page/PageIndexService.h"

namespace {

const PageIndexHandle noPage(-1, -1);

void copyInto(PageIndexHandle& cursor, const PageIndexHandle* handle) {
    // Null takes the same path as a real handle, so clearing also overwrites both numbers.
    const PageIndexHandle& from = handle != nullptr ? *handle : noPage;
    cursor.blockIndex = from.blockIndex;
    cursor.pageIndex = from.pageIndex;
}

}  // namespace

const PageIndexHandle* const PageIndexService::NonePageIndex = &noPage;

QString PageIndexService::getPageNumString(PageNum mode) {
    return mode == DoublePage ? QStringLiteral("2") : QStringLiteral("1");
}

void PageIndexService::setPageIndexLeft(const PageIndexHandle* handle) { copyInto(left, handle); }

void PageIndexService::setPageIndexRight(const PageIndexHandle* handle) { copyInto(right, handle); }

void PageIndexService::setPageIndexRightEnd(const PageIndexHandle* handle) { copyInto(rightEnd, handle); }
