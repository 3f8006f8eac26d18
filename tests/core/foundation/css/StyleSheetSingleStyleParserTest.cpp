#include "core/foundation/css/StyleSheetSingleStyleParser.h"

#include "tests/core/foundation/css/UnitExpectation.h"

#include <gtest/gtest.h>

TEST(StyleSheetSingleStyleParser, ReadsDeclarationsAndExpandsMarginAndPadding)
{
    const auto style = StyleSheetSingleStyleParser::parseSingleEntry(
        " color : red; margin: 1em 2em; padding:3px; font-weight:bold; text-align:center; color:blue;"
        " width:50%; background:url(x:y)");
    EXPECT_EQ(style->color, "#ff0000");
    EXPECT_EQ(style->fontWeight, 1);
    EXPECT_EQ(style->textAlignment, 3);
    expectUnit(*style, TextStyle::MARGIN_LEFT, 2.0, TextStyle::EM_100);
    expectUnit(*style, TextStyle::MARGIN_TOP, 1.0, TextStyle::EM_100);
    expectUnit(*style, TextStyle::PADDING_BOTTOM, 3.0, TextStyle::PIXEL);
    expectUnit(*style, TextStyle::WIDTH, 50.0, TextStyle::PERCENT);
}

TEST(StyleSheetSingleStyleParser, BorderShorthandsHaveNoEffectInline)
{
    const auto style = StyleSheetSingleStyleParser::parseSingleEntry(
        "border:1px solid #000;border-top:2px dashed #111;border-style:solid;border-width:3px;border-color:#222;"
        "border-left-style:dotted;border-left-width:4px;border-left-color:#333");
    EXPECT_EQ(style->borderTopStyle, 0);
    EXPECT_EQ(style->borderTopColor, "");
    EXPECT_EQ(style->getUnit(TextStyle::BORDER_TOP_WIDTH), nullptr);
    EXPECT_EQ(style->borderLeftStyle, 2);
    EXPECT_EQ(style->borderLeftColor, "#333");
    expectUnit(*style, TextStyle::BORDER_LEFT_WIDTH, 4.0, TextStyle::PIXEL);
}

TEST(StyleSheetSingleStyleParser, EmptyAndNullTextGiveAStyleWithNothingSet)
{
    for (const char* text : {static_cast<const char*>(nullptr), "", ";;", "color"}) {
        const auto style = StyleSheetSingleStyleParser::parseSingleEntry(text);
        ASSERT_NE(style, nullptr);
        EXPECT_EQ(style->color, "");
        // Like every parsed style, it carries an unset font size.
        EXPECT_EQ(style->unitStyles.size(), 1u);
        expectUnit(*style, TextStyle::FONT_SIZE, -1.0, TextStyle::UNDEFINED);
    }
}
