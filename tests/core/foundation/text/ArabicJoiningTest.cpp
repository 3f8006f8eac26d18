#include "core/foundation/text/ArabicJoining.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Ucs4Char = UnicodeUtil::Ucs4Char;

TEST(ArabicJoining, FormOfALetterBetweenItsNeighbours)
{
    const struct {
        Ucs4Char before, c, after, measured;
    } cases[] = {
        // beh alone, at a word's start, inside, at its end
        {0, 0x0628, 0, 0xFE8F},
        {' ', 0x0628, 0x0628, 0xFE91},
        {0x0628, 0x0628, 0x0628, 0xFE92},
        {0x0628, 0x0628, '.', 0xFE90},
        // alef and dal join only the letter before them: beh after them starts again
        {0x0628, 0x0627, 0x0628, 0xFE8E},
        {0x0627, 0x0628, 0x0628, 0xFE91},
        {0x0628, 0x062F, 0, 0xFEAA},
        {0x062F, 0x0628, 0, 0xFE8F},
        // a non-joiner keeps heh and beh apart, tatweel and ZWJ join
        {0x0645, 0x0647, 0x200C, 0xFEEA},
        {0x200C, 0x0628, 0x0627, 0xFE91},
        {0x0640, 0x0628, 0, 0xFE90},
        {0, 0x0628, 0x0640, 0xFE91},
        {0x200D, 0x0628, 0x200D, 0xFE92},
        {0x0628, 0x0640, 0x0628, 0x0640},
        // marks take no room
        {0x0628, 0x064E, 0x0628, 0},
        {0x0628, 0x0670, 0, 0},
        {0x0628, 0x06ED, 0, 0},
        // lam with alef is one ligature, isolated or final; the alef takes no room
        {0, 0x0644, 0x0627, 0xFEFB},
        {0x0628, 0x0644, 0x0627, 0xFEFC},
        {0x0627, 0x0644, 0x0622, 0xFEF5},
        {0x0628, 0x0644, 0x0625, 0xFEFA},
        {0x0644, 0x0627, 0, 0},
        {0x0644, 0x0623, 0x0628, 0},
        {0, 0x0644, 0x0628, 0xFEDF},
        // Persian letters in Forms-A
        {0, 0x067E, 0x0627, 0xFB58},
        {0x0628, 0x06AF, 0x0628, 0xFB95},
        {0x0628, 0x06CC, 0, 0xFBFD},
        {0x0628, 0x0698, 0x0628, 0xFB8B},
        {0, 0x06A9, 0, 0xFB8E},
        {0x0628, 0x0686, 0, 0xFB7B},
        // no joining: hamza, digits, punctuation, other scripts
        {0x0628, 0x0621, 0x0628, 0x0621},
        {'1', 0x0628, 0x0663, 0xFE8F},
        {0, 0x0663, 0, 0x0663},
        {0, 0x060C, 0, 0x060C},
        {0x05D0, 0x05D1, 0x05D2, 0x05D1},
        {'a', 'b', 'c', 'b'},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ArabicJoining::measuredAs(c.before, c.c, c.after), c.measured)
            << std::hex << c.before << " " << c.c << " " << c.after;
    }
}

// Each character's measured form, its neighbours found in the text.
std::vector<Ucs4Char> formsOfText(const std::string& text)
{
    std::vector<Ucs4Char> forms;
    for (std::size_t at = 0; at < text.size();) {
        Ucs4Char c = 0;
        const int length = UnicodeUtil::firstChar(c, text.data() + at, static_cast<int>(text.size() - at));
        const std::size_t next = at + static_cast<std::size_t>(length);
        const Ucs4Char before = ArabicJoining::letterBefore(text, at);
        forms.push_back(ArabicJoining::measuredAs(before, c, ArabicJoining::letterAfter(text, next)));
        at = next;
    }
    return forms;
}

TEST(ArabicJoining, NeighboursInTextPassOverMarks)
{
    const struct {
        const char* text;
        std::vector<Ucs4Char> forms;
    } cases[] = {
        // bismi, each letter with a kasra or sukun between it and the next
        {"\u0628\u0650\u0633\u0652\u0645\u0650", {0xFE91, 0, 0xFEB4, 0, 0xFEE2, 0}},
        // la, its fatha between lam and alef
        {"\u0644\u064E\u0627", {0xFEFB, 0, 0}},
        // kitab: alef breaks the join
        {"\u0643\u062A\u0627\u0628", {0xFEDB, 0xFE98, 0xFE8E, 0xFE8F}},
        // mi-kunam with its non-joiner; a space ends the word
        {"\u0645\u06CC\u200C\u06A9\u0646\u0645 \u0628", {0xFEE3, 0xFBFD, 0x200C, 0xFB90, 0xFEE8, 0xFEE2, ' ', 0xFE8F}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formsOfText(c.text), c.forms) << c.text;
    }
    EXPECT_EQ(ArabicJoining::letterBefore("\u064E\u0650", 4), 0u);
    EXPECT_EQ(ArabicJoining::letterAfter("\u0628\u064E", 2), 0u);
    // Past MostMarks marks a letter has no neighbour there.
    std::string fathas;
    for (int k = 0; k < ArabicJoining::MostMarks; ++k) {
        fathas += "\u064E";
    }
    const std::string near = "\u0628" + fathas + "\u0628";
    const std::string far = "\u0628" + fathas + "\u064E\u0628";
    EXPECT_EQ(ArabicJoining::letterAfter(near, 2), 0x0628u);
    EXPECT_EQ(ArabicJoining::letterBefore(near, near.size() - 2), 0x0628u);
    EXPECT_EQ(ArabicJoining::letterAfter(far, 2), 0u);
    EXPECT_EQ(ArabicJoining::letterBefore(far, far.size() - 2), 0u);
}

}  // namespace
