#pragma once

#include <functional>
#include <string>
#include <vector>

// Where a word may break at a line's end, after the hyphenation patterns of
// its language (the system's hyphen dictionaries, read with libhyphen). The
// core's page table and the engine's lines both ask here, so they break every
// word at the same letter.
//
// A word is a run of letters (UnicodeUtil::isWordLetter), one UTF-8 text per
// letter. Its dictionary follows its script and the language of its text (a
// BCP 47 tag, of the element or the book): a Latin word takes the dictionary
// of a Latin-script language that has one (en, de, fr), a Cyrillic word that
// of Russian; in a text of another script (a Latin word in a Chinese or
// Russian book, a Russian word in an English one) the script's own default
// (English, Russian) serves. A word of a language of its own script with no
// dictionary here (Greek, Latvian ...), a word with a digit and a word of no
// language (NoLanguage) have none: such a word breaks only when it alone is
// wider than the line. An apostrophe belongs to its word and is no place to
// break. Every break leaves at least two letters, or the dictionary's own
// minimum when larger, on either side.
class Hyphenation {
public:
    // Letters looked at on either side of a line's end: a longer word (a
    // run of letters with no break of any kind) breaks by the plain rule.
    static constexpr int MaxWordSide = 48;

    // The letter index the next line begins with when a word meets the line's
    // end: the letters before `fits` are on the line, the letter `fits` does
    // not fit; the hyphen takes the place of at least the line's last letter,
    // so the break falls at `fits` - 1 or before. `firstOnRow` is the index of
    // the word's first letter on this line (0 unless the word began on an
    // earlier one); `alone` tells that nothing of the line precedes it.
    // Returns the largest allowed break after firstOnRow, else 0 (the word
    // moves to the next line whole) when something precedes it, else, for a
    // word that has the line to itself, fits - 1 (any letter, so the line
    // still advances). A word no dictionary fits has no allowed break.
    static int lineBreak(const std::vector<std::string>& word, const std::string& language, int fits, int firstOnRow,
                         bool alone);

    // lineBreak where the hyphen must fit too: it takes the place of the
    // letters after the break, which may be narrower than it, so while
    // `hyphenFits(b)` says it would pass the line's end after the word's
    // first b letters the break moves to the one before. A word `tooLong`
    // for a dictionary breaks at any letter.
    static int fittingBreak(const std::vector<std::string>& word, const std::string& language, int fits,
                            int firstOnRow, bool alone, bool tooLong, const std::function<bool(int)>& hyphenFits);

    // Whether a hyphen before letter `at` of the word stands at a point its
    // dictionary allows; true for a word no dictionary fits.
    static bool allows(const std::vector<std::string>& word, const std::string& language, int at);

    // The primary language subtag, in lower case: "en-US", "de_DE" and "DE"
    // give "en", "de", "de".
    static std::string languageCode(const std::string& tag);

    // The language of text that is no language's: code, keyboard input,
    // sample output, names (paths, addresses, options). Its words take no
    // dictionary and no hyphen.
    static constexpr const char* NoLanguage = "zxx";
    // Whether a word of the language broken at a line's end shows a hyphen.
    static bool takesHyphen(const std::string& language);
    // Whether a word right after these characters (the nearest last, empty
    // when the word follows none) is part of a name whose own separators
    // break it: a path, an address, an option.
    static bool isNamePart(const std::string& before2, const std::string& before1);
    // The dashes of an option ("-o", "--architecture") right before a word
    // (the nearest last, empty when none): they go down with the word.
    static int optionDashes(const std::string& before3, const std::string& before2, const std::string& before1);

    // The folder the dictionaries are read from (by default /usr/share/hyphen).
    static void setDictionaryFolder(const std::string& folder);

    // Gives back the pages of the dictionaries the build compiled into the
    // program, which the process has read: a word's states lie anywhere in
    // megabytes of tables, and each read maps the pages around it too, so a
    // book's layout leaves most of them resident though no line breaks again
    // until the next layout. They are the program file's own, unchanged, and
    // the next word reads them from the system's cache of the file again.
    static void handBackTables();

private:
    // Whether the word may break before each letter: empty when no dictionary
    // fits it, else one entry per letter.
    static std::vector<bool> breaks(const std::vector<std::string>& word, const std::string& language);
};
