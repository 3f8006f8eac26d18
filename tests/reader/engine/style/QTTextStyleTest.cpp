// Style entries written by the core's encoder, decoded by the engine.
#include "reader/engine/style/QTTextStyle.h"

#include "core/foundation/block/TextModel.h"
#include "tests/reader/engine/support/FakeParseFinishData.h"
#include "tests/support/BlockDataDecoder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The body of the style entry the encoder writes for style.
std::string body(const TextStyle& style)
{
    // The entry is made by writing a real block through the fake's TextModel and reading the data
    // file back, so these tests follow the encoder's format instead of a copy of it kept here.
    TempDir dir;
    FakeParseFinishData data(dir.file("a_blocks"));
    std::unique_ptr<TextModel> model = data.model();
    model->beginBlock(0);
    model->addTextStyle(&style);
    // The bytes must be in the file before the next line reads them. A failed flush is recorded,
    // but the function still goes on to the read.
    EXPECT_TRUE(model->flush());
    const std::string bytes = TempDir::read(data.dataFile);
    // The first four bytes stand ahead of the entry's body and are dropped, since init() is given
    // the body alone. A file shorter than four bytes would make substr throw.
    return bytes.substr(4);
}

void decode(const TextStyle& style, QTTextStyle* into)
{
    const std::string bytes = body(style);
    // The length goes in explicitly because the body is binary and may hold zero bytes.
    into->init(bytes.data(), 0, static_cast<int>(bytes.size()));
}

TEST(QTTextStyleTest, AnEmptyStyleLeavesTheDefaults)
{
    QTTextStyle decoded;
    decode(TextStyle(), &decoded);
    EXPECT_EQ(decoded.getTextColor(), nullptr);
    EXPECT_EQ(decoded.getBackgroundColor(), nullptr);
    EXPECT_EQ(decoded.listItemNumber, -1);
    EXPECT_FALSE(decoded.bold || decoded.italic || decoded.decorated);
    // Both ends of the key range are included, and getUnit() has to give a unit for each key even
    // when nothing was decoded, as the result is dereferenced unchecked.
    for (int key = TextStyle::FirstStyle; key <= TextStyle::LastStyle; ++key) {
        EXPECT_EQ(decoded.getUnit(key)->value, 0) << key;
        EXPECT_EQ(decoded.getUnit(key)->unit, TextStyle::UNDEFINED) << key;
    }
}

TEST(QTTextStyleTest, EveryWrittenPropertyComesBack)
{
    TextStyle style;
    style.textAlignment = 3;
    style.verticalAlign = 6;
    style.fontStyle = 1;
    style.fontWeight = 2;
    style.textDecoration = 1;
    style.listStyleType = 5;
    style.listItemNumber = 58;  // the ":" unit as a value
    style.colspan = 59;         // the ";" unit as a value
    // 300 does not fit in one byte, so a decoder that kept just the low byte would return 44.
    style.rowspan = 300;
    style.color = "#f00";
    style.backgrondColor = "transparent";
    // The border getters take an index: left is 0, top is 1 and bottom is 3. Setting the colour on
    // top alone and the styles on left and bottom shows up a mixed order.
    style.borderTopColor = "#00ff00";
    style.borderLeftStyle = 2;
    style.borderBottomStyle = 4;
    style.unitStyles[TextStyle::FONT_SIZE] = {1.5, TextStyle::EM_100};
    style.unitStyles[TextStyle::MARGIN_TOP] = {-100, TextStyle::PIXEL};
    style.unitStyles[TextStyle::BORDER_BOTTOM_WIDTH] = {12.345678, TextStyle::POINT};
    QTTextStyle decoded;
    decode(style, &decoded);
    EXPECT_EQ(decoded.alignment, 3);
    EXPECT_EQ(decoded.verticalAlign, 6);
    EXPECT_TRUE(decoded.italic && decoded.bold && decoded.decorated);
    EXPECT_EQ(decoded.listStyleType, 5);
    EXPECT_EQ(decoded.listItemNumber, 58);
    EXPECT_EQ(decoded.colspan, 59);
    EXPECT_EQ(decoded.rowspan, 300);
    // ASSERT stops the test here on null, where EXPECT would go on to the dereference below.
    ASSERT_NE(decoded.getTextColor(), nullptr);
    EXPECT_EQ(decoded.getTextColor()->name(), "#ff0000");
    // "transparent" decodes to a colour with alpha 0, which differs from the null of a background
    // that was not set.
    ASSERT_NE(decoded.getBackgroundColor(), nullptr);
    EXPECT_EQ(decoded.getBackgroundColor()->alpha(), 0);
    ASSERT_NE(decoded.getBorderColor(1), nullptr);
    EXPECT_EQ(decoded.getBorderColor(1)->name(), "#00ff00");
    EXPECT_EQ(decoded.getBorderColor(0), nullptr);
    EXPECT_EQ(decoded.getBorderStyle(0), 2);
    EXPECT_EQ(decoded.getBorderStyle(3), 4);
    // Lengths are compared within a tolerance, wider for -100 than for the smaller values, while
    // the units must match exactly.
    EXPECT_NEAR(decoded.fontSize.value, 1.5, 1e-4);
    EXPECT_EQ(decoded.fontSize.unit, TextStyle::EM_100);
    EXPECT_NEAR(decoded.marginTop.value, -100, 1e-3);
    EXPECT_EQ(decoded.marginTop.unit, TextStyle::PIXEL);
    EXPECT_NEAR(decoded.borderWidths[3].value, 12.345678, 1e-4);
    EXPECT_EQ(decoded.borderWidths[3].unit, TextStyle::POINT);
    EXPECT_EQ(decoded.width.unit, TextStyle::UNDEFINED);
}

TEST(QTTextStyleTest, LengthsWithoutAKnownSizeUnitStayUnset)
{
    TextStyle style;
    // 12 is cast in as a number outside the known units. The value 3 must not come through with
    // it, and the CH padding below shows that a known unit in the same entry still does.
    style.unitStyles[TextStyle::WIDTH] = {3, static_cast<TextStyle::SizeUnit>(12)};
    style.unitStyles[TextStyle::HEIGHT] = {3, TextStyle::UNDEFINED};
    style.unitStyles[TextStyle::PADDING] = {2, TextStyle::CH};
    QTTextStyle decoded;
    decode(style, &decoded);
    EXPECT_EQ(decoded.width.unit, TextStyle::UNDEFINED);
    EXPECT_EQ(decoded.height.unit, TextStyle::UNDEFINED);
    EXPECT_EQ(decoded.padding.unit, TextStyle::CH);
}

TEST(QTTextStyleTest, ALaterItemOfTheSameKeyWinsAndAMalformedTailKeepsWhatCameBefore)
{
    const auto units = BlockDataDecoder::units;
    // Items have the form key, ':', value, ';'. Key 0 comes twice, with 1 and then 3, and the
    // colour under key 51 is spelled one character per unit.
    std::string later = units({0, ':', 1, ';', 0, ':', 3, ';', 51, ':', '#', '1', '2', '3', ';'});
    QTTextStyle decoded;
    decoded.init(&later);
    EXPECT_EQ(decoded.alignment, 3);
    EXPECT_EQ(decoded.getTextColor()->name(), "#112233");

    // Each string opens with the sound item 5:2; and then breaks: no value, no closing ';', a
    // colour cut short, a second number where ':' belongs, and an item cut off by length. The
    // sound item must survive and the broken one must leave no trace, so 6:4 without its ';' is
    // not taken.
    for (const std::string& broken : {units({5, ':', 2, ';', 6, ':'}), units({5, ':', 2, ';', 6, ':', 4}),
                                      units({5, ':', 2, ';', 51, ':', '#', 'a'}), units({5, ':', 2, ';', 1, 1}),
                                      units({5, ':', 2, ';', 110, ':', ';'}).substr(0, 13)}) {
        QTTextStyle partial;
        partial.init(&broken);
        EXPECT_EQ(partial.listStyleType, 2);
        EXPECT_EQ(partial.listItemNumber, -1);
        EXPECT_EQ(partial.getTextColor(), nullptr);
    }
}

TEST(QTTextStyleTest, Colours)
{
    EXPECT_EQ(QTTextStyle::parseColor("#f00")->name(), "#ff0000");
    EXPECT_EQ(QTTextStyle::parseColor("#a1b2c3")->name(), "#a1b2c3");
    EXPECT_EQ(QTTextStyle::parseColor("red"), nullptr);
    EXPECT_EQ(QTTextStyle::parseColor("rgb(1,2,3)"), nullptr);
    EXPECT_EQ(QTTextStyle::parseColor(""), nullptr);
    EXPECT_EQ(QTTextStyle::parseColor("transparent")->alpha(), 0);
    // A malformed "#" string gives an object whose isValid() is false, unlike "red" or "", which
    // give null. Callers need both checks.
    EXPECT_FALSE(QTTextStyle::parseColor("#zz")->isValid());
}

}  // namespace
