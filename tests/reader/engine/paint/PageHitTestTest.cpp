/*
 * Checks which letter area lies under a point, and which areas hold the two ends of a marked
 * range, on a hand-made two-page spread. The constructor gives each page one line of areas 10
 * wide, so the expected element numbers can be worked out from the coordinates. GoogleTest builds
 * the fixture anew for each test, so one test may move areas without disturbing another.
 */
#include "core/parse/host/ReadAreaConfig.h"
#include "reader/engine/api/Stress.h"
#include "reader/engine/layout/Page.h"
#include "reader/engine/paint/PageHitTest.h"
#include "tests/reader/engine/support/PageFixture.h"

#include <gtest/gtest.h>

using namespace PageFixture;

namespace {

// Double mode, page width 500: the right page's areas are offset by 500.
class PageHitTestTest : public ::testing::Test {
protected:
    PageHitTestTest()
    {
        config.width = 500;
        config.lineSpace = 10;
        config.wordSpace = 4;
        addLine(*page.leftPage, 0, 1, 0, "abcde");
        addLine(*page.rightPage, 0, 2, 0, "ABCDEFGHIJKLMNO");
        // The areas are moved from 0..150 to 500..650, so letter k starts at 500 + 10 * k.
        for (ElementArea* area : page.rightPage->lines[0]->areas) {
            area->xStart += 500;
            area->xEnd += 500;
        }
    }

    ElementArea* hit(bool exact, int x, int y) { return PageHitTest::findElementFromPoint(&page, exact, {x, y}, config); }

    Page page;
    ReadAreaConfig config;
};

TEST_F(PageHitTestTest, PointsBeyondOnePageWidthTestTheRightPage)
{
    // 625 lies in the area 620..630, which is element 12: (625 - 500) / 10, rounded down.
    ElementArea* area = hit(true, 625, 15);
    ASSERT_NE(nullptr, area);
    EXPECT_EQ(number(0, 2, 12), area->position.getCurrentNumber());
    EXPECT_EQ(number(0, 1, 2), hit(true, 25, 15)->position.getCurrentNumber());
}

TEST_F(PageHitTestTest, RightOfTheLastWordDependsOnExactness)
{
    // The left line's last area spans 40..50; the word space is 4.
    EXPECT_EQ(number(0, 1, 4), hit(false, 200, 15)->position.getCurrentNumber());
    // An exact hit reaches into the word space after the last area: 53 is below 50 + 4, while 54
    // is already outside.
    EXPECT_EQ(number(0, 1, 4), hit(true, 53, 15)->position.getCurrentNumber());
    EXPECT_EQ(nullptr, hit(true, 54, 15));
}

TEST_F(PageHitTestTest, ALineThatReadsRightToLeftEndsOnItsLeft)
{
    // Its areas mirrored, as right-to-left text lays them: the last at 0..10.
    for (ElementArea* area : page.leftPage->lines[0]->areas) {
        // The width is taken first because both edges are overwritten; the area 40..50 becomes
        // 0..10, and 0..10 becomes 40..50.
        const int width = area->xEnd - area->xStart;
        area->xStart = 50 - area->xEnd;
        area->xEnd = area->xStart + width;
    }
    EXPECT_EQ(number(0, 1, 4), hit(false, 3, 15)->position.getCurrentNumber());
    // 45 is at the right end of the line, yet even an inexact hit gives the first element there,
    // not the last.
    EXPECT_EQ(number(0, 1, 0), hit(false, 45, 15)->position.getCurrentNumber());
    EXPECT_EQ(number(0, 1, 0), hit(true, 45, 15)->position.getCurrentNumber());
}

TEST_F(PageHitTestTest, LineBandsWidenByHalfTheLineSpace)
{
    // The line runs from 0 to 30; half the line space is 5.
    EXPECT_NE(nullptr, hit(true, 5, 35));
    // Both limits belong to the band: 30 + 5 and 0 - 5 still hit, and one pixel further misses.
    EXPECT_EQ(nullptr, hit(true, 5, 36));
    EXPECT_NE(nullptr, hit(true, 5, -5));
    EXPECT_EQ(nullptr, hit(true, 5, -6));
}

TEST_F(PageHitTestTest, BothEndsOfAStressAcrossTheSpread)
{
    Stress stress;
    stress.setTextStart(number(0, 1, 3));
    stress.setTextEnd(number(0, 2, 7));
    const auto ends = PageHitTest::findElementForBothEnd(&page, &stress);
    EXPECT_EQ(page.leftPage->lines[0]->areas[3], ends.first);
    EXPECT_EQ(page.rightPage->lines[0]->areas[7], ends.second);
    // Paragraph 3 has no line on either page, so this end has no area and comes back null.
    stress.setTextEnd(number(0, 3, 0));
    EXPECT_EQ(nullptr, PageHitTest::findElementForBothEnd(&page, &stress).second);
}

}  // namespace
