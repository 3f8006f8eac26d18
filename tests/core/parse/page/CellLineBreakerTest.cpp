/*
 * Checks how CellLineBreaker splits a run of measured characters into lines. The first two tests
 * go through broken(), which cuts a UTF-8 string into characters of known width, runs the breaker
 * over them and writes the lines back as one string, so a case reads as text in and text out. The
 * third builds its characters by hand, because it needs differing sizes and looks at line heights,
 * which broken() does not show.
 */
#include "core/parse/page/CellLineBreaker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every character 10 px wide, a dotless i 5 and the hyphen 10: the lines as
// text, "|" between them and "-" where a hyphen follows. Latin has no dictionary here: its words break only
// when one alone is wider than the line, at any letter.
std::string broken(const std::string& text, int width, const std::string& language = "la")
{
    std::vector<CellLineBreaker::Char> chars;
    for (std::size_t at = 0; at < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[at]);
        // The lead byte alone gives the length, so the text must be well-formed UTF-8: "ü" starts
        // with 0xC3, below 0xE0, and takes two bytes, "中" starts with 0xE4 and takes three.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        CellLineBreaker::Char c;
        c.text = text.substr(at, length);
        c.width = c.text == "\u0131" ? 5 : 10;
        c.hyphenWidth = 10;
        c.size = 18;
        c.language = language;
        chars.push_back(c);
        at += length;
    }
    const std::vector<std::string> head{"，", "。", ".", ",", "”"};
    const std::vector<std::string> tail{"（", "“"};
    const CellLineBreaker breaker(head, tail);
    std::string result;
    // A line is a half-open range into chars, and neighbouring ranges need not touch: for "ab cd
    // ef" at 50 the space after "cd" lies in neither line.
    for (const CellLineBreaker::Line& line : breaker.lines(chars, width, 0)) {
        if (!result.empty()) result += "|";
        for (int k = line.begin; k < line.end; ++k) result += chars[k].text;
        if (line.hyphen) result += "-";
    }
    return result;
}

// The hyphen counts against the width: "abcd-" is 4 * 10 + 10 = 50. Ten dotless i would fill 50 as
// well, but the word goes on, so only eight stay: 8 * 5 + 10 = 50.
TEST(CellLineBreakerTest, CellsBreakByTheRulesOfBodyText)
{
    const struct {
        const char* text;
        int width;
        const char* lines;
        const char* why;
    } cases[] = {
        {"ab cd ef", 50, "ab cd|ef", "a space where the line breaks takes no place"},
        {"abc defg", 50, "abc|defg", "a word goes down whole"},
        {"abcdefgh", 50, "abcd-|efgh", "a word longer than the line shows its hyphen"},
        {"Überprüfung", 50, "Über-|prüf-|ung", "letters of every alphabet"},
        {"\u0131\u0131\u0131\u0131\u0131\u0131\u0131\u0131\u0131\u0131\u0131\u0131", 50,
         "\u0131\u0131\u0131\u0131\u0131\u0131\u0131\u0131-|\u0131\u0131\u0131\u0131",
         "a hyphen wider than the letter it replaces stays within the line"},
        {"abcd, ef", 40, "ab-|cd,|ef", "a comma takes its word's last letter down with it"},
        {"ab cd, ef", 50, "ab|cd,|ef", "or the whole word when something stands before it"},
        {"中中中中中，中", 50, "中中中中|中，中", "a closing mark never begins a line"},
        {"中中中中（中中", 50, "中中中中|（中中", "an opening mark never ends one"},
        {"中中中中中。。。", 50, "中中中中|中。。。", "a run of closing marks stays together"},
        {"中中中", 5, "中|中|中", "a character wider than the line fills it alone"},
        {"，，，", 10, "，|，|，", "a line always takes one character"},
        {"ab", 50, "ab", "a short run is one line"},
        {"ab \u201Csda3\u201D", 60, "ab|\u201Csda3\u201D", "a quoted name goes down whole with its marks"},
        {"ab don\u2019t", 50, "ab|don\u2019t", "an apostrophe belongs to its word"},
        {"ab cdef \uFF0C\u4E2D", 70, "ab|cdef \uFF0C\u4E2D", "a wide closing mark after a space never begins a line"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(broken(c.text, c.width), c.lines) << c.why;
    }
}

// In "hyphenation" at 60 the first part is "hy-", since "hyphen-" would need 70; the rest, 90
// wide, breaks again as "phen-" (50) and "ation" (50).
TEST(CellLineBreakerTest, AWordLongerThanTheLineBreaksWhereItsDictionaryAllows)
{
    const struct {
        const char* text;
        int width;
        const char* language;
        const char* lines;
    } cases[] = {
        {"Überprüfung", 50, "de", "Über-|prü-|fung"},
        {"разработчика", 50, "ru", "раз-|ра-|бот-|чика"},
        {"hyphenation", 60, "en-US", "hy-|phen-|ation"},
        // No dictionary for the language: the plain rule, as above.
        {"hyphenation", 60, "es", "hyphe-|nation"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(broken(c.text, c.width, c.language), c.lines) << c.text << " " << c.language;
    }
}

TEST(CellLineBreakerTest, AWrappedLineIsAsTallAsTheOneItContinues)
{
    std::vector<CellLineBreaker::Char> chars;
    // Two characters fill a line of 20, the space after them is dropped and the last one, of size
    // 18, wraps. The second line's height of 30 can therefore only come from the line before it.
    for (int size : {18, 30, 18, 18}) {
        CellLineBreaker::Char c;
        c.text = "x";
        c.width = 10;
        c.size = size;
        chars.push_back(c);
    }
    chars[2].text = " ";
    const std::vector<std::string> none;
    const CellLineBreaker breaker(none, none);
    const std::vector<CellLineBreaker::Line> lines = breaker.lines(chars, 20, 12);
    // Stops the test here on a wrong count, since lines[1] below would otherwise be read out of
    // range.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].height, 30);
    EXPECT_EQ(lines[1].height, 30);
    EXPECT_EQ(breaker.lines({}, 20, 12).size(), 0u);
}

}  // namespace
