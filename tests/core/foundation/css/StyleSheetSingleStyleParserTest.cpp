/*
 * Feeds inline declaration text to parseSingleEntry and checks the TextStyle that comes back,
 * field by field in the first tests and through styleSummary in the table at the end. The cases
 * fix which of two competing declarations wins, how the margin and padding shorthands spread over
 * the sides, and what is left when the text holds nothing usable.
 */
#include "core/foundation/css/StyleSheetSingleStyleParser.h"

#include "tests/core/foundation/css/StyleSummary.h"
#include "tests/core/foundation/css/UnitExpectation.h"

#include <gtest/gtest.h>

TEST(StyleSheetSingleStyleParser, ReadsDeclarationsAndExpandsMarginAndPadding)
{
    const auto style = StyleSheetSingleStyleParser::parseSingleEntry(
        " color : red; margin: 1em 2em; padding:3px; font-weight:bold; text-align:center; color:blue;"
        " width:50%; background:url(x:y)");
    // The text names color twice; the first one, red, is kept over the later blue and stored as
    // its hex form.
    EXPECT_EQ(style->color, "#ff0000");
    EXPECT_EQ(style->fontWeight, 1);
    EXPECT_EQ(style->textAlignment, 3);
    // With two margin values the first goes to top and bottom and the second to left and right, so
    // 1em 2em gives a left margin of 2em.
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
    // The top side stays at its defaults although border, border-top, border-style, border-width
    // and border-color all address it. Only the border-left longhands take effect.
    EXPECT_EQ(style->borderTopStyle, 0);
    EXPECT_EQ(style->borderTopColor, "");
    EXPECT_EQ(style->getUnit(TextStyle::BORDER_TOP_WIDTH), nullptr);
    EXPECT_EQ(style->borderLeftStyle, 2);
    // A short hex colour is stored as written, not widened to six digits.
    EXPECT_EQ(style->borderLeftColor, "#333");
    expectUnit(*style, TextStyle::BORDER_LEFT_WIDTH, 4.0, TextStyle::PIXEL);
}

TEST(StyleSheetSingleStyleParser, EmptyAndNullTextGiveAStyleWithNothingSet)
{
    // The cast is needed because the list type is deduced from its elements, and a bare nullptr
    // would not agree with the string literals.
    for (const char* text : {static_cast<const char*>(nullptr), "", ";;", "color"}) {
        const auto style = StyleSheetSingleStyleParser::parseSingleEntry(text);
        // A fatal check, since the lines below dereference the pointer.
        ASSERT_NE(style, nullptr);
        EXPECT_EQ(style->color, "");
        // Like every parsed style, it carries an unset font size.
        EXPECT_EQ(style->unitStyles.size(), 1u);
        expectUnit(*style, TextStyle::FONT_SIZE, -1.0, TextStyle::UNDEFINED);
    }
}

TEST(StyleSheetSingleStyleParser, AwkwardDeclarations)
{
    // The first declaration of a property holds its place even when its value is empty, so
    // color:;color:red leaves no colour. Likewise padding:1 2 3 4 sets top, right, bottom and left
    // in that order, and its left of 4 beats the later padding-left:9px.
    const std::pair<const char*, const char*> cases[] = {
        {"color:;color:red", "FONT_SIZE=-1UNDEFINED"},
        {"margin:1px  2px;border:1px solid red;border-left-width:3px", "MARGIN_TOP=1PIXEL MARGIN_BOTTOM=2PIXEL "
         "FONT_SIZE=-1UNDEFINED BORDER_LEFT_WIDTH=3PIXEL"},
        {"padding:1 2 3 4;padding-left:9px;border-style:solid", "PADDING_LEFT=4PIXEL PADDING_TOP=1PIXEL "
         "PADDING_RIGHT=2PIXEL PADDING_BOTTOM=3PIXEL FONT_SIZE=-1UNDEFINED"},
        {" font-size : small ; line-height:20px;COLOR:red", "FONT_SIZE=0.8EM_100 LINE_HEIGHT=1EM_100"},
        {"text-align:center;text-align:left;a:b:c;;:", "FONT_SIZE=-1UNDEFINED align=3"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(styleSummary(*StyleSheetSingleStyleParser::parseSingleEntry(text)), expected) << text;
    }
}
