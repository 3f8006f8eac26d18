/*
 * Runs sample characters from several scripts through the direction, shaping and lead-byte checks,
 * then tests the mirroring of paired marks. Direction and shaping are separate answers: Arabic
 * punctuation runs right to left without being shaped.
 */
#include "core/foundation/text/CharDirection.h"

#include <gtest/gtest.h>

namespace {

TEST(CharDirection, KindsShapingAndMirrors)
{
    const struct {
        UnicodeUtil::Ucs4Char c;
        CharDirection::Kind kind;
        bool shaped;
    } cases[] = {
        {'a', CharDirection::Left, false},        {0x4E2D, CharDirection::Left, false},
        {0x0416, CharDirection::Left, false},     {0x05D0, CharDirection::Right, true},
        {0x05B8, CharDirection::Right, true},     {0x0628, CharDirection::Right, true},
        {0x06CC, CharDirection::Right, true},     {0xFEF5, CharDirection::Right, true},
        {0x060C, CharDirection::Right, false},    {0x05BE, CharDirection::Right, false},
        {'7', CharDirection::Number, false},      {0x0663, CharDirection::Number, false},
        {0x06F4, CharDirection::Number, false},   {' ', CharDirection::Neutral, false},
        {'(', CharDirection::Neutral, false},     {0x201C, CharDirection::Neutral, false},
        {0x3002, CharDirection::Neutral, false},  {0x200C, CharDirection::Neutral, true},  {0x10900, CharDirection::Right, false},
    };
    for (const auto& c : cases) {
        // Four bytes hold any character in UTF-8, and only the first is used, so no terminator is
        // needed.
        char bytes[4];
        UnicodeUtil::ucs4ToUtf8(bytes, c.c);
        // The lead-byte check may say yes too often but must not miss a character that matters.
        // U+200C is neutral yet shaped, and begins with 0xE2 just as the quote U+201C does, so
        // that byte has to pass.
        if (c.kind == CharDirection::Right || c.shaped) {
            EXPECT_TRUE(CharDirection::mayBeRightToLeft(static_cast<unsigned char>(bytes[0]))) << std::hex << c.c;
        }
        EXPECT_EQ(CharDirection::kindOf(c.c), c.kind) << std::hex << c.c;
        EXPECT_EQ(CharDirection::shapedWithNeighbours(c.c), c.shaped) << std::hex << c.c;
    }
    EXPECT_EQ(CharDirection::mirrored('('), static_cast<UnicodeUtil::Ucs4Char>(')'));
    EXPECT_EQ(CharDirection::mirrored(']'), static_cast<UnicodeUtil::Ucs4Char>('['));
    EXPECT_EQ(CharDirection::mirrored(0xAB), 0xBBu);
    // A character without a mirror image comes back unchanged, so callers can pass any character.
    EXPECT_EQ(CharDirection::mirrored('a'), static_cast<UnicodeUtil::Ucs4Char>('a'));
}

}  // namespace
