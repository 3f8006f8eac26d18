/*
 * Pins down TextStyle itself: its defaults, how it takes over values from a parent style, how
 * lengths become pixels, and its text forms. Inheritance is split in two. combineStyle and
 * copyStyle handle keywords, colours, borders and the font size, while combineUnitStyle and
 * copyUnitStyle handle the lengths. Most rules sit in tables whose rows run against freshly built
 * styles, with SCOPED_TRACE naming the row that fails.
 */
#include "core/foundation/css/TextStyle.h"

#include "tests/core/foundation/css/UnitExpectation.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

constexpr TextStyle::SizeUnit EM = TextStyle::EM_100;
constexpr TextStyle::SizeUnit PT = TextStyle::POINT;
constexpr TextStyle::SizeUnit PX = TextStyle::PIXEL;

} // namespace

TEST(TextStyle, NewStyleHasNothingSet)
{
    TextStyle style;
    EXPECT_TRUE(style.unitStyles.empty());
    EXPECT_TRUE(style.color.empty());
    EXPECT_TRUE(style.backgrondColor.empty());
    EXPECT_EQ(style.textAlignment, 0);
    // Unset is -1 for the list item number, but 0 for the codes and spans around it.
    EXPECT_EQ(style.listItemNumber, -1);
    EXPECT_EQ(style.colspan, 0);
    EXPECT_EQ(style.borderBottomStyle, 0);
    EXPECT_EQ(style.getUnit(TextStyle::FONT_SIZE), nullptr);

    // A default Unit, -1 with UNDEFINED, is the marker for an unset length; map-style access with
    // a new key yields the same value.
    TextStyle::Unit unit;
    EXPECT_DOUBLE_EQ(unit.value, -1.0);
    EXPECT_EQ(unit.unit, TextStyle::UNDEFINED);
}

TEST(TextStyle, CountsConstructionsAndDestructions)
{
    // Both counters are static and have already been moved by styles built in other tests, so only
    // the difference from these starting values means anything.
    const int made = TextStyle::gzIndex;
    const int destroyed = TextStyle::xgIndex;
    {
        // The inner block ends the lifetime of both styles before the last check, which is why the
        // destruction count goes from 0 to 2 there.
        TextStyle a;
        TextStyle b;
        EXPECT_EQ(TextStyle::gzIndex - made, 2);
        EXPECT_EQ(TextStyle::xgIndex - destroyed, 0);
    }
    EXPECT_EQ(TextStyle::xgIndex - destroyed, 2);
}

// One row of the font size table. own and parent are used only when the flag before them is true,
// which keeps a missing entry apart from one that exists but is unset.
struct FontSizeCase {
    const char* name;
    bool copy;                 // copyStyle instead of combineStyle
    bool hasOwn;               // this style has a FONT_SIZE entry
    TextStyle::Unit own;
    bool parentHas;            // other has a FONT_SIZE entry
    TextStyle::Unit parent;
    TextStyle::Unit expected;
};

TEST(TextStyle, FontSizeRulesOfCombineAndCopy)
{
    // An own size stays only if it is really set: -1 UNDEFINED and 0 px both give way to the
    // parent's entry. That entry is taken whatever it holds, so 0 px against an unset parent ends
    // as -1 UNDEFINED. When neither side has an entry the two methods differ, as combineStyle adds
    // -1 UNDEFINED and copyStyle adds 0 px.
    const FontSizeCase cases[] = {
        {"combine adds unset", false, false, {}, false, {}, {-1.0, TextStyle::UNDEFINED}},
        {"copy adds 0 px", true, false, {}, false, {}, {0.0, PX}},
        {"combine missing takes parent", false, false, {}, true, {2.0, EM}, {2.0, EM}},
        {"copy missing takes parent", true, false, {}, true, {2.0, EM}, {2.0, EM}},
        {"own size wins", false, true, {1.2, EM}, true, {2.0, EM}, {1.2, EM}},
        {"unset takes parent", false, true, {}, true, {2.0, EM}, {2.0, EM}},
        {"zero takes parent", true, true, {0.0, PX}, true, {3.0, PT}, {3.0, PT}},
        {"takes even an unset parent", false, true, {0.0, PX}, true, {}, {-1.0, TextStyle::UNDEFINED}},
    };
    for (const FontSizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        TextStyle style;
        TextStyle parent;
        // The entry is written only on request, because operator[] would create one and turn the
        // missing case into the unset case.
        if (c.hasOwn) {
            style.unitStyles[TextStyle::FONT_SIZE] = c.own;
        }
        if (c.parentHas) {
            parent.unitStyles[TextStyle::FONT_SIZE] = c.parent;
        }
        if (c.copy) {
            style.copyStyle(&parent);
        } else {
            style.combineStyle(&parent);
        }
        expectUnit(style, TextStyle::FONT_SIZE, c.expected.value, c.expected.unit);
        // FONT_SIZE is the only key either method may leave behind here.
        EXPECT_EQ(style.unitStyles.size(), 1u);
    }
}

TEST(TextStyle, CombineTakesOnlyUnsetKeywordColourAndBorderProperties)
{
    // The parent sets nearly everything and the child just three fields, so one combineStyle call
    // shows values that are kept, values that are filled in and values that are left alone.
    TextStyle parent;
    parent.textAlignment = 3;
    parent.verticalAlign = 2;
    parent.color = "#ff0000";
    parent.backgrondColor = "#00ff00";
    parent.backgroundImage = "img/bg.png";
    parent.fontStyle = 1;
    parent.fontWeight = 1;
    parent.textDecoration = 1;
    parent.listStyleType = 4;
    parent.listItemNumber = 7;
    parent.colspan = 2;
    parent.rowspan = 3;
    parent.borderLeftStyle = 4;
    parent.borderBottomStyle = 5;
    parent.borderTopColor = "#000000";
    // A length other than the font size, present to show that combineStyle does not carry it over.
    parent.unitStyles[TextStyle::MARGIN_LEFT] = TextStyle::Unit(2.0, EM);

    TextStyle child;
    child.textAlignment = 1;
    child.color = "#0000ff";
    child.borderBottomStyle = 2;
    child.combineStyle(&parent);

    EXPECT_EQ(child.textAlignment, 1);
    EXPECT_EQ(child.color, "#0000ff");
    EXPECT_EQ(child.borderBottomStyle, 2);
    EXPECT_EQ(child.verticalAlign, 2);
    EXPECT_EQ(child.backgrondColor, "#00ff00");
    EXPECT_EQ(child.backgroundImage, "img/bg.png");
    EXPECT_EQ(child.fontStyle, 1);
    EXPECT_EQ(child.fontWeight, 1);
    EXPECT_EQ(child.textDecoration, 1);
    EXPECT_EQ(child.borderLeftStyle, 4);
    EXPECT_EQ(child.borderTopColor, "#000000");
    // Not inherited here: list data, cell spans and lengths other than the font size.
    EXPECT_EQ(child.listStyleType, 0);
    EXPECT_EQ(child.listItemNumber, -1);
    EXPECT_EQ(child.colspan, 0);
    EXPECT_EQ(child.rowspan, 0);
    EXPECT_EQ(child.getUnit(TextStyle::MARGIN_LEFT), nullptr);

    // copyStyle takes the list style type, which combineStyle leaves at 0, yet it too skips the
    // item number and the column span.
    TextStyle own;
    own.copyStyle(&parent);
    EXPECT_EQ(own.listStyleType, 4);
    EXPECT_EQ(own.listItemNumber, -1);
    EXPECT_EQ(own.colspan, 0);
    EXPECT_EQ(own.color, "#ff0000");
}

// One parent length and whether each of the two methods passes it to a style that has no lengths
// of its own.
struct LengthCase {
    TextStyle::Style key;
    double parentValue;
    bool combineTakes;
    bool copyTakes;
};

TEST(TextStyle, LengthInheritanceOfCombineUnitAndCopyUnit)
{
    // Negative parent values are passed on by neither method. A margin of 0 is taken by
    // combineUnitStyle but not by copyUnitStyle. WIDTH and HEIGHT go only through copyUnitStyle,
    // and a WIDTH of 0 not even there.
    const LengthCase cases[] = {
        {TextStyle::MARGIN_LEFT, 0.0, true, false},
        {TextStyle::MARGIN_TOP, 1.5, true, true},
        {TextStyle::PADDING_BOTTOM, -1.0, false, false},
        {TextStyle::TEXT_INDENT, -100.0, false, false},
        {TextStyle::WIDTH, 50.0, false, true},
        {TextStyle::HEIGHT, 20.0, false, true},
        {TextStyle::WIDTH, 0.0, false, false},
        {TextStyle::BORDER_BOTTOM_WIDTH, 1.0, true, true},
        {TextStyle::FONT_SIZE, 2.0, true, true},
    };
    for (const LengthCase& c : cases) {
        SCOPED_TRACE(TextStyle::getStyleName(c.key) + " " + std::to_string(c.parentValue));
        TextStyle parent;
        parent.unitStyles[c.key] = TextStyle::Unit(c.parentValue, PT);

        TextStyle combined;
        combined.combineUnitStyle(&parent);
        EXPECT_EQ(combined.getUnit(c.key) != nullptr, c.combineTakes);

        TextStyle copied;
        copied.copyUnitStyle(&parent);
        EXPECT_EQ(copied.getUnit(c.key) != nullptr, c.copyTakes);
        // A length that was not taken has no entry, so value and unit can be compared only for the
        // rows that copy.
        if (c.copyTakes) {
            expectUnit(copied, c.key, c.parentValue, PT);
        }
    }
}

TEST(TextStyle, OwnLengthWinsAndCombinationCopies)
{
    TextStyle parent;
    parent.unitStyles[TextStyle::MARGIN_LEFT] = TextStyle::Unit(3.0, EM);
    parent.unitStyles[TextStyle::WIDTH] = TextStyle::Unit(40.0, TextStyle::PERCENT);

    TextStyle child;
    child.unitStyles[TextStyle::MARGIN_LEFT] = TextStyle::Unit(1.0, PX);
    // The child's own WIDTH of -100 must survive both calls, although copyUnitStyle would hand the
    // parent's 40 percent to a style without a WIDTH.
    child.unitStyles[TextStyle::WIDTH] = TextStyle::Unit(-100.0, PX);
    child.combineUnitStyle(&parent);
    child.copyUnitStyle(&parent);
    expectUnit(child, TextStyle::MARGIN_LEFT, 1.0, PX);
    expectUnit(child, TextStyle::WIDTH, -100.0, PX);

    TextStyle empty;
    empty.copyUnitStyle(&parent);
    // Changing the parent afterwards must not reach the style that copied from it: its margin
    // stays at 3em instead of becoming 9.
    parent.unitStyles[TextStyle::MARGIN_LEFT].value = 9.0;
    expectUnit(empty, TextStyle::MARGIN_LEFT, 3.0, EM);
}

// Arguments of one getValueBySizeUnit call and the pixel count it should return. fontSize and
// baseFontSize differ in some pt rows, which shows that pt works from the base size.
struct PixelCase {
    double value;
    TextStyle::SizeUnit unit;
    int fontSize;
    float step;
    int baseFontSize;
    int expected;
};

TEST(TextStyle, GetValueBySizeUnit)
{
    // Fractions are cut toward zero: 1 cm is 37.8 px and gives 37, and -12.7 px gives -12. An ex
    // or ch counts as half the font size. Points count from 10pt as the base size, so 12pt at base
    // 20 is 22. With step 4 and base 21, 12pt is first 23, then the remainder 3 is added to give
    // 26, while 1em of 21 rises to 24. An unknown unit gives 0.
    const PixelCase cases[] = {
        {1.5, EM, 20, 1.0f, 20, 30},
        {12.0, PT, 20, 1.0f, 20, 22},
        {10.0, PT, 20, 1.0f, 20, 20},
        {2.0, TextStyle::EX_100, 20, 1.0f, 20, 20},
        {50.0, TextStyle::PERCENT, 20, 1.0f, 20, 10},
        {1.0, TextStyle::INCH, 20, 1.0f, 20, 96},
        {1.0, TextStyle::CM, 20, 1.0f, 20, 37},
        {10.0, TextStyle::MM, 20, 1.0f, 20, 37},
        {100.0, TextStyle::Q, 20, 1.0f, 20, 94},
        {2.0, TextStyle::PC, 20, 1.0f, 20, 32},
        {3.0, TextStyle::CH, 20, 1.0f, 20, 30},
        {1.5, TextStyle::REM_100, 20, 1.0f, 20, 30},
        {12.7, PX, 20, 1.0f, 20, 12},
        {-12.7, PX, 20, 1.0f, 20, -12},
        {5.0, TextStyle::UNDEFINED, 20, 1.0f, 20, 0},
        {5.0, static_cast<TextStyle::SizeUnit>(12), 20, 1.0f, 20, 0},
        // em is raised to the next multiple of the step.
        {1.0, EM, 21, 4.0f, 21, 24},
        {1.0, EM, 20, 4.0f, 20, 20},
        // pt adds the remainder rather than rounding up.
        {10.0, PT, 20, 4.0f, 21, 22},
        {12.0, PT, 20, 4.0f, 21, 26},
        // A step below 1 would divide by 0: values stay unadjusted.
        {1.0, EM, 21, 0.5f, 21, 21},
        {10.0, PT, 20, 0.5f, 21, 21},
        {10.0, PT, 20, 0.0f, 21, 21},
        // Lengths from hostile files saturate instead of overflowing.
        {1e300, PX, 20, 1.0f, 20, std::numeric_limits<int>::max()},
        {1e300, TextStyle::CM, 20, 1.0f, 20, std::numeric_limits<int>::max()},
        {1e300, EM, 20, 4.0f, 20, std::numeric_limits<int>::max()},
        {1e300, PT, 20, 4.0f, 20, std::numeric_limits<int>::max()},
        {-1e300, TextStyle::PERCENT, 20, 1.0f, 20, std::numeric_limits<int>::min()},
    };
    for (const PixelCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + TextStyle::getSizeUnit(c.unit) + " step " + std::to_string(c.step));
        EXPECT_EQ(TextStyle::getValueBySizeUnit(c.value, c.unit, c.fontSize, c.step, c.baseFontSize), c.expected);
    }
}

TEST(TextStyle, NamesOfUnitsAndStyles)
{
    EXPECT_EQ(TextStyle::getSizeUnit(TextStyle::UNDEFINED), "UNDEFINED");
    EXPECT_EQ(TextStyle::getSizeUnit(PX), "PIXEL");
    EXPECT_EQ(TextStyle::getSizeUnit(TextStyle::INCH), "_IN");
    EXPECT_EQ(TextStyle::getSizeUnit(TextStyle::CH), "CH");
    // Numbers that match no unit, above or below the known ones, give an empty name.
    EXPECT_EQ(TextStyle::getSizeUnit(static_cast<TextStyle::SizeUnit>(12)), "");
    EXPECT_EQ(TextStyle::getSizeUnit(static_cast<TextStyle::SizeUnit>(-2)), "");

    EXPECT_EQ(TextStyle::getStyleName(TextStyle::PADDING), "PADDING");
    EXPECT_EQ(TextStyle::getStyleName(TextStyle::LINE_HEIGHT), "LINE_HEIGHT");
    EXPECT_EQ(TextStyle::getStyleName(TextStyle::BORDER_BOTTOM_WIDTH), "BORDER_BOTTOM_WIDTH");
    // 99 and 119 lie just outside 100 and 118, the lowest and highest keys met in the
    // TextStyleUnits test.
    EXPECT_EQ(TextStyle::getStyleName(static_cast<TextStyle::Style>(99)), "");
    EXPECT_EQ(TextStyle::getStyleName(static_cast<TextStyle::Style>(119)), "");
}

TEST(TextStyle, ToString)
{
    TextStyle style;
    // Even an untouched style prints its alignment, because code 0 has a text of its own.
    EXPECT_EQ(style.toString(), " |  ALIGN_UNDEFINED = ");

    style.textAlignment = 3;
    style.color = "#ff0000";
    style.backgroundImage = "a.png";
    // FONT_SIZE is stored before MARGIN_LEFT but printed after it, as the output follows key
    // order. The border width set below does not show up in the text, and neither do the units.
    style.unitStyles[TextStyle::FONT_SIZE] = TextStyle::Unit(1.5, EM);
    style.unitStyles[TextStyle::MARGIN_LEFT] = TextStyle::Unit(-100.0, PX);
    style.unitStyles[TextStyle::BORDER_TOP_WIDTH] = TextStyle::Unit(1.0, PX);
    EXPECT_EQ(style.toString(), " | ALIGN_CENTER |  | color : #ff0000    | backgroundImage : a.png   "
                                " | MARGIN_LEFT = -100.000000 | FONT_SIZE = 1.500000");

    // Code 9 matches no alignment and, unlike 0, prints nothing. With the colour, image and
    // lengths cleared too, the whole result is empty.
    style.textAlignment = 9;
    style.color.clear();
    style.backgroundImage.clear();
    style.unitStyles.clear();
    EXPECT_EQ(style.toString(), "");
}
