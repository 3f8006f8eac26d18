/*
 * Checks whether characters are set as wide cells or narrow ones, above all quotes and ellipses
 * whose width depends on their surroundings. A helper walks a text as a caller would, carrying the
 * context forward and looking ahead for the next telling character. The tests compare its string
 * of W and n, and check how far the text before a mark still counts.
 */
#include "core/foundation/text/CharWidthClass.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// "W" for each character set as a wide cell, "n" for a narrow one, each after
// the text before it in the string (and, where nothing tells, the text after).
std::string widths(const std::string& text, const std::string& language)
{
    UnicodeUtil::Ucs4String chars;
    UnicodeUtil::utf8ToUcs4(chars, text);
    std::string shown;
    CharWidthClass::Context context;
    for (std::size_t k = 0; k < chars.size(); ++k) {
        CharWidthClass::Strong after = CharWidthClass::NoText;
        // Stops at the first character that tells something; if none does, after stays NoText. In
        // a quote followed by a Chinese character, the quote gets that character's answer.
        for (std::size_t j = k + 1; j < chars.size() && after == CharWidthClass::NoText; ++j) {
            after = CharWidthClass::strongOf(chars[j]);
        }
        shown += CharWidthClass::isWide(chars[k], context, language, after) ? "W" : "n";
        // Updated only after the width was asked for, so a character is judged by what precedes it
        // and not by itself.
        context = CharWidthClass::after(context, chars[k]);
    }
    return shown;
}

TEST(CharWidthClassTest, AmbiguousMarksTakeTheWidthOfTheTextAroundThem)
{
    // The widths string has one letter for each character, not for each byte.
    struct Case {
        const char* text;
        const char* language;
        const char* widths;
        const char* why;
    };
    const Case cases[] = {
        {"l\u2019a", "fr", "nnn", "an apostrophe between Latin letters"},
        {"\u0437\u0432\u2019\u044F", "uk", "nnnn", "between Cyrillic letters"},
        {"\u201Eab\u201C", "de", "nnnn", "German quotes"},
        {"\u201Cab", "en", "nnn", "at a paragraph's start: the text's language"},
        {"\u4E2D\u201C\u6587\u201D", "zh-CN", "WWWW", "in Chinese text a cell"},
        {"\u201C\u6587", "zh", "WW", "at a Chinese paragraph's start"},
        {"\u4E2D\u2026\u2026", "", "WWW", "an ellipsis after Chinese, twice"},
        {"\u201C\u6587", "", "WW", "no language: the text after it"},
        {"\u201Cab", "", "nnn", "no language, Latin after it"},
        {"\u201E", "ru", "n", "a mark of neutral width is narrow"},
        {"\u0E01\u0E02", "th", "nn", "Thai is measured, not a cell"},
        {"\uFF0C\u3002", "en", "WW", "full-width marks are cells in any text"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(widths(c.text, c.language), c.widths) << c.why;
    }
}

TEST(CharWidthClassTest, TheTextBeforeCountsWithinReach)
{
    std::string text = "\u4E2D";
    // Reach - 1 spaces put the quote exactly Reach characters after the Chinese one, the last
    // place where it still counts. One more space and the English language makes the quote narrow.
    for (int k = 0; k < CharWidthClass::Reach - 1; ++k) text += " ";
    // Only the last letter matters here, the one for the quote.
    EXPECT_EQ(widths(text + "\u201C", "en").back(), 'W');
    EXPECT_EQ(widths(text + " \u201C", "en").back(), 'n') << "past its reach the language decides";
}

}  // namespace
