/*
 * Checks how a list type and an item number become marker text, including the fall back to decimal
 * outside a numeral system's range, and how wide a gap separates marker and item.
 */
#include "reader/engine/paint/ListMarker.h"

#include <gtest/gtest.h>

namespace {

TEST(ListMarkerTest, MarkerTextsByTypeAndNumber)
{
    // Letters continue past z in pairs: 28 is 26 + 2 and gives "ab". Bullets and the type 14 give
    // no text.
    struct Case {
        int type, number;
        QString text;
    } cases[] = {
        {ListMarker::Decimal, 3, "3."},
        {ListMarker::DecimalLeadingZero, 10, "010."},
        {ListMarker::UpperRoman, 14, "XIV."},
        {ListMarker::LowerRoman, 3999, "mmmcmxcix."},
        {ListMarker::LowerAlpha, 28, "ab."},
        {ListMarker::UpperLatin, 26, "Z."},
        {ListMarker::LowerGreek, 1, "a."},
        {ListMarker::CjkIdeographic, 12, QString::fromUtf8("十二、")},
        {ListMarker::CjkIdeographic, 20, QString::fromUtf8("二十、")},
        {ListMarker::Disc, 1, ""},
        {ListMarker::Square, 1, ""},
        {14, 1, ""},
        // Beyond the tables: decimal, never an index outside them.
        {ListMarker::UpperAlpha, 53, "53."},
        {ListMarker::UpperRoman, 4000, "4000."},
        {ListMarker::CjkIdeographic, 21, "21."},
        {ListMarker::LowerAlpha, 0, "0."},
        {ListMarker::UpperRoman, -2, "-2."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.text, ListMarker::text(c.type, c.number)) << c.type << " " << c.number;
    }
}

TEST(ListMarkerTest, OnlyChineseNumeralsNeedNoGapBeforeTheItem)
{
    EXPECT_EQ(0, ListMarker::gap(ListMarker::CjkIdeographic, 18));
    EXPECT_EQ(6, ListMarker::gap(ListMarker::Decimal, 18));
    // An empty string marks a number the helper cannot convert; text() gives "53." in that case.
    EXPECT_EQ(QString(), ListMarker::toLatin(53));
    EXPECT_EQ(QString(), ListMarker::toChinese(0));
}

}  // namespace
