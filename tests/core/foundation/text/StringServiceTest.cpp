/*
 * Tests the string helpers, mostly with tables of cases that run through one loop and name the
 * failing input. The parsers are given a fallback no valid case yields, so a refusal cannot be
 * mistaken for a result. The last tests change the locale, for one thread through CommaLocale or
 * for the whole process through setlocale, and check that number text keeps its decimal point.
 * Both put the former locale back, since later tests run in the same process.
 */
#include "core/foundation/text/StringService.h"

#include "tests/core/foundation/text/InPlaceEditCases.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <locale.h>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

typedef std::vector<std::string> Pieces;

struct SplitCase {
    std::string text;
    std::string separator;
    bool skipEmpty;
    Pieces pieces;
};

// For text that must be refused, result holds the fallback passed to the parser.
struct ParseCase {
    std::string text;
    int result;
};

// A locale that writes decimals with a comma, for this thread only.
class CommaLocale {
public:
    // Takes the first of these locales that is installed. With none, locale stays null and the
    // thread's locale is untouched, so callers must ask available() first.
    CommaLocale()
    {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8",
                                 "ru_RU.UTF-8", "nl_NL.UTF-8"}) {
            locale = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(nullptr));
            if (locale != static_cast<locale_t>(nullptr)) {
                // uselocale changes the calling thread only and returns what it used before, which
                // the destructor needs.
                previous = uselocale(locale);
                return;
            }
        }
    }
    ~CommaLocale()
    {
        if (available()) {
            // The thread has to leave the locale before it is freed; freeing one still in use is
            // undefined.
            uselocale(previous);
            freelocale(locale);
        }
    }
    bool available() const { return locale != static_cast<locale_t>(nullptr); }

private:
    locale_t locale = static_cast<locale_t>(nullptr);
    // Only borrowed from uselocale, so it is set again but never freed.
    locale_t previous = static_cast<locale_t>(nullptr);
};

} // namespace

TEST(StringService, TestsPrefixAndSuffix)
{
    EXPECT_TRUE(StringService::stringStartsWith("chapter1.xhtml", "chapter"));
    EXPECT_TRUE(StringService::stringStartsWith("abc", ""));
    EXPECT_FALSE(StringService::stringStartsWith("ab", "abc"));
    EXPECT_TRUE(StringService::stringEndsWith("chapter1.xhtml", ".xhtml"));
    EXPECT_TRUE(StringService::stringEndsWith("", ""));
    EXPECT_FALSE(StringService::stringEndsWith("ml", "html"));
    EXPECT_FALSE(StringService::stringEndsWith("chapter1.xhtml", ".html5"));
}

// std::string's own find_last_of is the reference, also for npos when nothing matches or the set
// is empty. The NUL case gives its length, as a literal would stop at the "a".
TEST(StringService, FindsTheLastByteOfASetAsFindLastOfDoes)
{
    const std::pair<std::string, std::string> cases[] = {
        {"/books/a.epub:OEBPS/c1.xhtml", ":"}, {"a:b?c", ":?"}, {"no delimiter", ":"},
        {"", ":"},                             {"abc", ""},     {std::string("a\0b", 3), std::string(1, '\0')},
    };
    for (const auto& [text, set] : cases) {
        EXPECT_EQ(text.find_last_of(set), StringService::findLastOf(text, set)) << text << " in " << set;
    }
}

// Matches are taken from the left without overlap: "aaa" at "aa" leaves an empty piece and "a". An
// empty separator never splits, and an empty text is one empty piece, or no piece when empty ones
// are skipped.
TEST(StringService, Splits)
{
    const SplitCase cases[] = {
        {"a,,b", ",", false, {"a", "", "b"}},
        {"a,,b", ",", true, {"a", "b"}},
        {"", ",", false, {""}},
        {"", ",", true, {}},
        {",a,", ",", false, {"", "a", ""}},
        {",a,", ",", true, {"a"}},
        {"abc", ",", false, {"abc"}},
        {"a::b:c", "::", false, {"a", "b:c"}},
        {"aaa", "aa", false, {"", "a"}},
        {"abc", "", false, {"abc"}},
    };
    for (const SplitCase& c : cases) {
        EXPECT_EQ(StringService::split(c.text, c.separator, c.skipEmpty), c.pieces)
            << '"' << c.text << "\" at \"" << c.separator << "\" skip " << c.skipEmpty;
    }
}

TEST(StringService, JoinsAndAppends)
{
    EXPECT_EQ(StringService::join({"a", "", "b"}, ", "), "a, , b");
    EXPECT_EQ(StringService::join({"one"}, "/"), "one");
    EXPECT_EQ(StringService::join({}, "/"), "");

    std::string text = "x";
    StringService::append(text, {"y", "", "zz"});
    EXPECT_EQ(text, "xyzz");
    // The largest 32-bit unsigned value, which would come out as -1 if it passed through an int.
    StringService::appendNumber(text, 4294967295u);
    EXPECT_EQ(text, "xyzz4294967295");
    EXPECT_EQ(StringService::numberToString(0), "0");
}

// The whole text must be a number that fits an int, so a plus sign, a space or a trailing letter
// gives the fallback 7. The lowest int is written as a subtraction because 2147483648 alone is no
// int literal.
TEST(StringService, ParsesDecimal)
{
    const ParseCase cases[] = {
        {"-12", -12}, {"0", 0},     {"0042", 42},  {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1},
        {"12a", 7},   {"-", 7},     {"", 7},       {"+1", 7},                  {" 1", 7},
        {"1 ", 7},    {"--1", 7},   {"1-", 7},     {"2147483648", 7},          {"1.5", 7},
    };
    for (const ParseCase& c : cases) {
        EXPECT_EQ(StringService::parseDecimal(c.text, 7), c.result) << '"' << c.text << '"';
    }
}

// No sign or "0x" is taken. 7fffffff is the largest int, and 80000000, one more, gives the
// fallback 9.
TEST(StringService, ParsesHex)
{
    const ParseCase cases[] = {
        {"fF", 255}, {"0", 0},  {"00ff00", 0xFF00}, {"7fffffff", 0x7FFFFFFF},
        {"0x1", 9},  {"", 9},   {"-1", 9},          {"g", 9},
        {"+a", 9},   {"a ", 9}, {"80000000", 9},
    };
    for (const ParseCase& c : cases) {
        EXPECT_EQ(StringService::parseHex(c.text, 9), c.result) << '"' << c.text << '"';
    }
}

// Only the first "%s" is replaced; a lone "%", a "%d" and any later "%s" stay as text.
TEST(StringService, ReplacesTheFirstPlaceholder)
{
    EXPECT_EQ(StringService::printf("cover %s of %s", "1"), "cover 1 of %s");
    EXPECT_EQ(StringService::printf("100%", "x"), "100%");
    EXPECT_EQ(StringService::printf("no placeholder", "x"), "no placeholder");
    EXPECT_EQ(StringService::printf("%s", ""), "");
    EXPECT_EQ(StringService::printf("%d %s.", "z"), "%d z.");
}

// The last case holds U+3000 and U+00A0, spaces in Unicode whose bytes must survive at both ends.
TEST(StringService, StripsAsciiWhiteSpaceOnly)
{
    const InPlaceEditCase cases[] = {
        {" \t\r\n\v\fa b\n", "a b"},
        {" \n ", ""},
        // Bytes of multi-byte characters are never white space here.
        {"\xE3\x80\x80x\xC2\xA0", "\xE3\x80\x80x\xC2\xA0"},
    };
    expectInPlaceEdits(StringService::stripWhiteSpaces, cases);
}

TEST(StringService, LowersAsciiInPlace)
{
    // The bytes of the two Chinese characters are all above 0x7F and must pass through unchanged.
    std::string text = "IMAGES/\xE5\xB0\x81\xE9\x9D\xA2.JPG";
    StringService::asciiToLowerInline(text);
    EXPECT_EQ(text, "images/\xE5\xB0\x81\xE9\x9D\xA2.jpg");
}

TEST(StringService, WritesAndReadsNumbersWithADecimalPoint)
{
    EXPECT_EQ(StringService::doubleToString(1.5), "1.500000");
    // Six decimals round this to zero, and the sign stays.
    EXPECT_EQ(StringService::doubleToString(-0.0000004), "-0.000000");
    EXPECT_EQ(StringService::doubleToString(2.0 / 3.0), "0.666667");
    EXPECT_EQ(StringService::doubleToString(1e20), "100000000000000000000.000000");
    EXPECT_EQ(StringService::intToString(-7), "-7");

    // Reading skips leading spaces and stops at the first character that is no part of the number.
    // The fallback serves empty text only: "em" gives 0.
    EXPECT_DOUBLE_EQ(StringService::stringToDouble("1.25em", 9.0), 1.25);
    EXPECT_DOUBLE_EQ(StringService::stringToDouble("  -2.5", 9.0), -2.5);
    EXPECT_DOUBLE_EQ(StringService::stringToDouble("em", 9.0), 0.0);
    EXPECT_DOUBLE_EQ(StringService::stringToDouble("", 9.0), 9.0);
}

TEST(StringService, NumberTextIgnoresACommaDecimalLocale)
{
    CommaLocale comma;
    if (!comma.available()) {
        GTEST_SKIP() << "no locale with a comma decimal separator is installed";
    }
    char probe[16];
    // Proves that the locale really is in force: without the comma here, the checks below would
    // pass without testing anything.
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    ASSERT_STREQ(probe, "1,5");

    EXPECT_EQ(StringService::doubleToString(1.5), "1.500000");
    EXPECT_DOUBLE_EQ(StringService::stringToDouble("1.5", 0.0), 1.5);
    EXPECT_EQ(StringService::intToString(1234567), "1234567");
}

TEST(StringService, NumberTextLeavesTheProcessLocaleAlone)
{
    // Copied into a string, because later setlocale calls may overwrite the text the returned
    // pointer refers to.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    // A name other than the usual "C", so that code which set the process locale to "C" and left
    // it there would be noticed.
    ASSERT_NE(std::setlocale(LC_NUMERIC, "C.UTF-8"), nullptr);

    // The conversions run on a second thread while the locale belongs to the whole process, so a
    // change made there would be visible here after the join.
    std::thread worker([] {
        EXPECT_EQ(StringService::doubleToString(0.25), "0.250000");
        EXPECT_DOUBLE_EQ(StringService::stringToDouble("0.25", 0.0), 0.25);
        EXPECT_EQ(StringService::intToString(3), "3");
    });
    worker.join();
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C.UTF-8");

    std::setlocale(LC_NUMERIC, before.c_str());
}
