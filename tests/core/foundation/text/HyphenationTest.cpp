/*
 * Tests where Hyphenation lets a word break, through the helper points, which asks lineBreak about
 * one position after another and writes the word with its hyphens. Two tests watch memory: the
 * compiled tables must be used without a copy, and their pages must leave memory when handed back.
 * The rest cover words that no dictionary fits, and parts of paths, addresses and options.
 * Hyphenation keeps its dictionaries between calls, so the memory tests first bring it into a
 * known state.
 */
#include "core/foundation/text/Hyphenation.h"

#include "core/foundation/text/CompiledHyphenation.h"
#include "tests/support/AllocatedBytes.h"
#include "tests/support/ResidentPages.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The dictionaries the program's build compiled.
extern "C" const char lumenary_hyphen_tables[];
// Marks the end of the tables; the memory tests take their size and page range from the two
// addresses.
extern "C" const char lumenary_hyphen_tables_end[];

namespace {

// Splits valid UTF-8 into characters, as Hyphenation takes a word letter by letter. The lead byte
// gives the length: 0xD0 begins two bytes, 0xE2 three, 0xF0 four.
std::vector<std::string> lettersOf(const std::string& word)
{
    std::vector<std::string> letters;
    for (std::size_t at = 0; at < word.size();) {
        const auto lead = static_cast<unsigned char>(word[at]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        letters.push_back(word.substr(at, length));
        at += length;
    }
    return letters;
}

// The word with "-" at every point its dictionary allows.
std::string points(const std::string& word, const std::string& language)
{
    const std::vector<std::string> letters = lettersOf(word);
    std::string shown;
    for (std::size_t k = 0; k < letters.size(); ++k) {
        // lineBreak gives the last break that fits, so the answer k means that k itself is
        // allowed. A break at k needs room for one letter more, hence k + 1: for "personas", k = 3
        // asks with 4, gets 3, and "per-" results. Position 0 is left out because 0 is the answer
        // for no break.
        const bool allowed = k > 0 && Hyphenation::lineBreak(letters, language, static_cast<int>(k) + 1, 0, false) ==
                                          static_cast<int>(k);
        shown += (allowed ? "-" : "") + letters[k];
    }
    return shown;
}

// There is no skip here: the dictionaries of the languages named in the cases must be present.
TEST(HyphenationTest, EachLanguageBreaksWhereItsOwnDictionaryAllows)
{
    const struct {
        const char* word;
        const char* language;
        const char* points;
        const char* why;
    } cases[] = {
        {"personas", "es", "per-so-nas", "Spanish has a dictionary"},
        {"instrucciones", "es-MX", "ins-truc-cio-nes", "a region of a language takes the language's"},
        {"informazioni", "it", "in-for-ma-zio-ni", "Italian"},
        {"obmirkuvaty", "uk", "ob-mirku-vaty", "a Latin word in a Ukrainian text takes the Latin default"},
        {"\u043E\u0431\u043C\u0456\u0440\u043A\u043E\u0432\u0443\u0432\u0430\u0442\u0438", "uk",
         "\u043E\u0431\u043C\u0456-\u0440\u043A\u043E\u0432\u0443\u0432\u0430\u0442\u0438",
         "Ukrainian (not \u043E\u0431\u043C\u0456\u0440\u043A-\u0443\u0432\u0430\u0442\u0438)"},
        {"aujourd\u2019hui", "fr", "au-jour-d\u2019hui", "an apostrophe joins its word and is no place to break"},
        {"d\u2019installation", "fr", "d\u2019ins-tal-la-tion", "French elision"},
        {"konfiguracji", "pl", "kon-fi-gu-ra-cji", "Polish, an ISO 8859-2 dictionary"},
        {"ext4fsck", "en", "ext4fsck", "a word with a digit is a name"},
        {"environment", "zxx", "environment", "code is of no language"},
        {"\u03B5\u03B3\u03BA\u03B1\u03C4\u03AC\u03C3\u03C4\u03B1\u03C3\u03B7", "el",
         "\u03B5\u03B3\u03BA\u03B1\u03C4\u03AC\u03C3\u03C4\u03B1\u03C3\u03B7", "Greek has no dictionary here"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(points(c.word, c.language), c.points) << c.why;
    }
}

TEST(HyphenationTest, ACompiledDictionaryHyphenatesWithoutACopyOfItsTables)
{
    std::ifstream in("/usr/share/hyphen/hyph_de_DE.dic", std::ios::binary);
    const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto tables = static_cast<std::size_t>(lumenary_hyphen_tables_end - lumenary_hyphen_tables);
    // A missing file leaves source empty and finds no record, so that case skips as well.
    if (!CompiledHyphenation::find(lumenary_hyphen_tables, tables, source.data(), source.size())) {
        GTEST_SKIP() << "the build compiled no German dictionary";
    }
    // The German tables are megabytes; taking them, and hyphenating a word
    // with them, allocates next to nothing.
    Hyphenation::setDictionaryFolder("/usr/share/hyphen");  // forgets the dictionaries taken so far
    // Split before the first measurement, so that these strings are not counted as Hyphenation's.
    const std::vector<std::string> word = lettersOf("Silbentrennung");
    const long long before = AllocatedBytes::now();
    // "Sil-ben" allows position 3 and not 2. The first call also takes the dictionary, which
    // places that cost between the two measurements.
    EXPECT_TRUE(Hyphenation::allows(word, "de", 3));
    EXPECT_FALSE(Hyphenation::allows(word, "de", 2));
    const long long kept = AllocatedBytes::now() - before;
    // The limit is one hundredth of all the tables, far less than a copy of the German ones would
    // need.
    EXPECT_LT(kept, static_cast<long long>(tables / 100)) << "of " << tables << " bytes of tables";
}

TEST(HyphenationTest, HandingBackTheCompiledTablesLeavesNoneOfThemResidentAndBreaksTheSame)
{
    const auto page = static_cast<long long>(::sysconf(_SC_PAGESIZE));
    EXPECT_EQ(points("Silbentrennung", "de"), "Sil-ben-tren-nung");
    // More words reach more of the tables, so that enough pages are resident for their release to
    // be seen.
    for (const char* word : {"Paketverwaltung", "Zeichenkodierung", "Abh\u00E4ngigkeiten", "Quellpaket"}) {
        points(word, "de");
    }
    // Below four pages, the two that may stay would hide whether anything was released.
    if (ResidentPages::bytes(lumenary_hyphen_tables, lumenary_hyphen_tables_end) < 4 * page) {
        GTEST_SKIP() << "the words read no compiled tables";
    }
    Hyphenation::handBackTables();
    // The pages at either end are shared with other constants and stay.
    EXPECT_LE(ResidentPages::bytes(lumenary_hyphen_tables, lumenary_hyphen_tables_end), 2 * page);
    // Must come after the measurement, since reading the tables brings their pages back. It shows
    // that handing back gives up memory, not the dictionary.
    EXPECT_EQ(points("Silbentrennung", "de"), "Sil-ben-tren-nung");
}

TEST(HyphenationTest, AWordNoDictionaryFitsBreaksOnlyAlone)
{
    const std::vector<std::string> word = lettersOf("environment");
    // The answer 0 means no break: the word moves to the next line whole.
    EXPECT_EQ(Hyphenation::lineBreak(word, "zxx", 6, 0, false), 0) << "something precedes it: it goes down whole";
    EXPECT_EQ(Hyphenation::lineBreak(word, "zxx", 6, 0, true), 5) << "alone: at its last letter that fits";
    EXPECT_FALSE(Hyphenation::takesHyphen("zxx"));
    EXPECT_TRUE(Hyphenation::takesHyphen("fr-FR"));
}

// The second argument is the character next to the word and the first the one beyond it. A hyphen
// with a space or another hyphen beyond it begins an option, while one with a letter beyond it
// joins a compound; a full stop with a space beyond it ends a sentence.
TEST(HyphenationTest, PartsOfPathsAddressesAndOptionsAreNames)
{
    EXPECT_TRUE(Hyphenation::isNamePart("c", "/"));
    EXPECT_TRUE(Hyphenation::isNamePart("p", "."));
    EXPECT_TRUE(Hyphenation::isNamePart("r", "@"));
    EXPECT_TRUE(Hyphenation::isNamePart("-", "-"));
    EXPECT_TRUE(Hyphenation::isNamePart(" ", "-"));
    EXPECT_FALSE(Hyphenation::isNamePart("e", "-")) << "e-mail";
    EXPECT_FALSE(Hyphenation::isNamePart(" ", ".")) << "a sentence's end";
    EXPECT_FALSE(Hyphenation::isNamePart("", " "));
    // The characters come in reading order, the last one touching the word. The result is how many
    // dashes belong to the option, and 0 where the dash follows a letter.
    EXPECT_EQ(Hyphenation::optionDashes(" ", "-", "-"), 2) << "--architecture";
    EXPECT_EQ(Hyphenation::optionDashes("", " ", "-"), 1) << "-o";
    EXPECT_EQ(Hyphenation::optionDashes("e", "-", "-"), 0);
    EXPECT_EQ(Hyphenation::optionDashes("", "e", "-"), 0) << "e-mail";
}

}  // namespace
