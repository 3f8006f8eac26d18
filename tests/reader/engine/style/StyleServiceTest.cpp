/*
 * Checks how a CSS-like length becomes whole pixels. The static conversion is run over a table of
 * units and compared with fixed results and with the core's TextStyle, so the two cannot drift
 * apart. StyleService objects built with different reading font sizes then show which base a
 * length resolves against.
 */
#include "reader/engine/style/StyleService.h"

#include <gtest/gtest.h>

namespace {

TEST(StyleServiceTest, TheLengthRuleIsTheCoresOwn)
{
    struct Case {
        float value;
        TextStyle::SizeUnit unit;
        int pixels;
    };
    // Against a base of 18 with the step 1.
    const Case cases[] = {
        {12.7f, TextStyle::PIXEL, 12}, {12, TextStyle::POINT, 20},  {1.5f, TextStyle::EM_100, 27},
        {2, TextStyle::REM_100, 36},   {2, TextStyle::EX_100, 18},  {50, TextStyle::PERCENT, 9},
        {1, TextStyle::INCH, 96},      {1, TextStyle::CM, 37},      {10, TextStyle::MM, 37},
        {10, TextStyle::Q, 9},         {2, TextStyle::PC, 32},      {2, TextStyle::CH, 18},
        {5, TextStyle::UNDEFINED, 0},  {5, static_cast<TextStyle::SizeUnit>(12), 0},
    };
    // Results are cut down to whole pixels, not rounded: 12.7 pixels give 12, and 10 mm, about
    // 37.8, give 37. Relative units use the base, so 1.5 em is 1.5 * 18 = 27.
    for (const Case& c : cases) {
        EXPECT_EQ(StyleService::getValueBySizeUnit(c.value, c.unit, 18, 1.0f), c.pixels)
            << c.value << " unit " << c.unit;
        EXPECT_EQ(StyleService::getValueBySizeUnit(c.value, c.unit, 18, 1.0f),
                  TextStyle::getValueBySizeUnit(c.value, c.unit, 18, 1.0f, 18));
    }
}

TEST(StyleServiceTest, LengthsResolveAgainstTheBookOwnReadingFontSize)
{
    const StyleService small(18, 1.0f);
    const StyleService large(30, 1.0f);
    EXPECT_EQ(small.getValueBySizeUnit(0, TextStyle::EM_100, 0), 18) << "an unset size is the reading size";
    EXPECT_EQ(large.getValueBySizeUnit(0, TextStyle::PIXEL, 7), 30);
    EXPECT_EQ(small.getValueBySizeUnit(2, TextStyle::EM_100, 0), 36);
    EXPECT_EQ(large.getValueBySizeUnit(2, TextStyle::EM_100, 0), 60);
    // A base other than 0 replaces the reading size: 2 em of 10 is 20, where base 0 gave 2 * 30 =
    // 60.
    EXPECT_EQ(large.getValueBySizeUnit(2, TextStyle::EM_100, 10), 20);
    const TextStyle::Unit unit(1.5, TextStyle::EM_100);
    EXPECT_EQ(small.getValueBySizeUnit(&unit, 0), 27);
    // A missing unit gives 0, unlike a value of 0, which gives the reading size.
    EXPECT_EQ(small.getValueBySizeUnit(nullptr, 0), 0);
    EXPECT_EQ(StyleService::getValueBySizeUnit(&unit, 20, 1.0f), 30);
    EXPECT_EQ(StyleService::getTextSize(31, 18), 48);
    EXPECT_EQ(StyleService::getTextSize(51, 18), 18);
}

}  // namespace
