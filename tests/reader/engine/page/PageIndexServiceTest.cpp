/*
 * Checks that the service keeps three positions, left, right and right end, as handles of its own
 * whose addresses stay fixed while the setters copy values into them. Callers may therefore hold a
 * returned pointer across updates and reuse the handle they passed in. A position without a page
 * has both indexes at -1.
 */
#include "reader/engine/page/PageIndexService.h"

#include <gtest/gtest.h>

namespace {

void expectNoPage(const PageIndexHandle* handle) {
    EXPECT_EQ(handle->blockIndex, -1);
    EXPECT_EQ(handle->pageIndex, -1);
}

TEST(PageIndexServiceTest, StartsInDoublePageModeWithoutPages) {
    PageIndexService service;
    EXPECT_EQ(service.getPageNum(), PageIndexService::DoublePage);
    expectNoPage(service.getPageIndexLeft());
    expectNoPage(service.getPageIndexRight());
    expectNoPage(service.getPageIndexRightEnd());
    expectNoPage(PageIndexService::NonePageIndex);
}

TEST(PageIndexServiceTest, PageNumStringIsTwoOnlyForDoublePage) {
    EXPECT_EQ(PageIndexService::getPageNumString(PageIndexService::DoublePage), "2");
    EXPECT_EQ(PageIndexService::getPageNumString(PageIndexService::SinglePage), "1");
    // Numbers outside the two named modes, here 0 and 3, fall back to "1".
    EXPECT_EQ(PageIndexService::getPageNumString(static_cast<PageIndexService::PageNum>(0)), "1");
    EXPECT_EQ(PageIndexService::getPageNumString(static_cast<PageIndexService::PageNum>(3)), "1");
}

TEST(PageIndexServiceTest, CursorsCopyTheGivenHandleAndKeepTheirIdentity) {
    PageIndexService service;
    service.setPageNum(PageIndexService::SinglePage);
    EXPECT_EQ(service.getPageNum(), PageIndexService::SinglePage);

    PageIndexHandle* left = service.getPageIndexLeft();
    PageIndexHandle* right = service.getPageIndexRight();
    PageIndexHandle* rightEnd = service.getPageIndexRightEnd();

    PageIndexHandle source(3, 7);
    service.setPageIndexLeft(&source);
    // The source changes between setter calls, so a stored pointer would show: left must keep page
    // 7 although right is set from the same handle at 8.
    source.pageIndex = 8;
    service.setPageIndexRight(&source);
    source.blockIndex = 4;
    source.pageIndex = 0;
    service.setPageIndexRightEnd(&source);
    source = PageIndexHandle(99, 99);

    EXPECT_EQ(service.getPageIndexLeft(), left);
    EXPECT_EQ(service.getPageIndexRight(), right);
    EXPECT_EQ(service.getPageIndexRightEnd(), rightEnd);
    EXPECT_EQ(left->blockIndex, 3);
    EXPECT_EQ(left->pageIndex, 7);
    EXPECT_EQ(right->blockIndex, 3);
    EXPECT_EQ(right->pageIndex, 8);
    EXPECT_EQ(rightEnd->blockIndex, 4);
    EXPECT_EQ(rightEnd->pageIndex, 0);

    // Clearing copies the shared "no page" value and leaves it untouched.
    service.setPageIndexRight(PageIndexService::NonePageIndex);
    // A null handle must clear the position just as the shared value does.
    service.setPageIndexRightEnd(nullptr);
    expectNoPage(right);
    expectNoPage(rightEnd);
    // If the position aliased the shared value, this write would change it for every reader.
    right->blockIndex = 5;
    expectNoPage(PageIndexService::NonePageIndex);
}

}  // namespace
