/*
 * Fixes the text widths and image sizes that the fake local service returns, so that layout
 * results computed from them are repeatable. It also checks the counters that record how often the
 * service was asked.
 */
#include "core/parse/host/LocalService.h"

#include "tests/support/FakeLocalService.h"

#include <gtest/gtest.h>

#include <memory>

// The test host's answers that later tests build their expectations on.
TEST(LocalService, FakeHostMeasuresDeterministically)
{
    FakeLocalService local;
    LocalService& service = local;
    EXPECT_EQ(service.measureText(20, "a"), 10);
    EXPECT_EQ(service.measureText(20, "ab c"), 40);
    // Width goes by character, not by byte: this two-byte letter and the four-byte emoji below
    // each count as one full 20, while ASCII characters, spaces included, take half.
    EXPECT_EQ(service.measureText(20, "é"), 20);
    EXPECT_EQ(service.measureText(20, "中文"), 40);
    EXPECT_EQ(service.measureText(20, "\xF0\x9F\x98\x80"), 20);
    EXPECT_EQ(service.measureText(20, ""), 0);
    // Half of 17 is rounded down to 8, then the full-width character adds 17.
    EXPECT_EQ(service.measureText(17, "a中"), 8 + 17);
    EXPECT_EQ(local.measureTextCalls(), 7);
    // The static helper gives the same widths without adding to the call count, which stays at 7.
    EXPECT_EQ(FakeLocalService::widthOf(20, "a中"), 30);
    EXPECT_EQ(local.measureTextCalls(), 7);
    EXPECT_EQ(service.getTextSizeByType(51), 20);
}

TEST(LocalService, FakeHostGivesJpegSizesFromItsTable)
{
    FakeLocalService local({{"OEBPS/Images/a.jpg", {640, 480}}});
    local.setJpegSize("OEBPS/Images/b.jpg", 10, 20);
    LocalService& service = local;
    std::unique_ptr<ReaderImageSizeHY> a(service.getImageSize(nullptr, "/b.epub", "OEBPS/Images/a.jpg"));
    std::unique_ptr<ReaderImageSizeHY> b(service.getImageSize(nullptr, "/b.epub", "OEBPS/Images/b.jpg"));
    std::unique_ptr<ReaderImageSizeHY> unknown(service.getImageSize(nullptr, "/b.epub", "OEBPS/Images/c.jpg"));
    EXPECT_EQ(a->width, 640);
    EXPECT_EQ(a->height, 480);
    EXPECT_EQ(b->height, 20);
    // An unlisted image still yields an object, sized 0 by 0, and its lookup is counted too.
    EXPECT_EQ(unknown->width, 0);
    EXPECT_EQ(unknown->height, 0);
    EXPECT_EQ(local.imageSizeCalls(), 3);
}
