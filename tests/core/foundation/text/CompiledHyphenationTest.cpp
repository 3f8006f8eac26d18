/*
 * Holds the compiled hyphenation tables to libhyphen's own results. The main test looks up each
 * installed pattern file's record by the file's bytes, builds a second record with append from
 * libhyphen's load, and compares the points both give for thousands of generated words. The other
 * tests give find altered sources, cut archives and damaged tables, and give append a dictionary
 * it must refuse. Tests that read the system's dictionaries skip when there is none to work on.
 */
#include "core/foundation/text/CompiledHyphenation.h"

#include "core/foundation/io/FileService.h"
#include "core/foundation/io/InputStream.h"
#include "core/foundation/zip/ZipEntryCache.h"
#include "tests/support/Corpus.h"
#include "tests/support/StreamContents.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFSManager.h"

#include <hyphen.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

// The dictionaries the program's build compiled.
extern "C" const char lumenary_hyphen_tables[];
// The two symbols bracket the tables: the difference of their addresses is the size in bytes,
// which an array of unknown bound cannot tell by sizeof.
extern "C" const char lumenary_hyphen_tables_end[];

namespace {

// unique_ptr calls this for non-null pointers only, so a load that failed frees nothing.
struct Freer {
    void operator()(HyphenDict* d) const { hnj_hyphen_free(d); }
};
using Loaded = std::unique_ptr<HyphenDict, Freer>;

// libhyphen's loader loses the few patterns a dictionary holds twice.
Loaded loadWithLibhyphen(const std::string& file)
{
#if defined(__SANITIZE_ADDRESS__)
    // Allocations made while this object lives are left out of leak reports. That covers the whole
    // load, so a dictionary never freed would go unreported too.
    __lsan::ScopedDisabler loaderLeaksIgnored;
#endif
    return Loaded(hnj_hyphen_load(file.c_str()));
}

// Gives an empty string when the file cannot be opened; the tests that name one fixed system
// dictionary rely on that to skip. Binary mode keeps the bytes as they are on disk, since a record
// is found by the exact bytes of its source.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Pointer and length are passed for both, so NUL bytes inside the archive count as data. The
// callers keep the archive alive and unchanged while they use the result.
CompiledHyphenation findIn(const std::string& archive, const std::string& source)
{
    return CompiledHyphenation::find(archive.data(), archive.size(), source.data(), source.size());
}

// The result tests false when the build compiled no file with exactly these bytes, as after the
// system's dictionary was updated.
CompiledHyphenation keptByTheProgram(const std::string& source)
{
    return CompiledHyphenation::find(lumenary_hyphen_tables,
                                     static_cast<std::size_t>(lumenary_hyphen_tables_end - lumenary_hyphen_tables),
                                     source.data(), source.size());
}

// The points libhyphen gives the word, up to the end it marks.
std::string libhyphenPoints(HyphenDict* dictionary, const std::string& word)
{
    // libhyphen asks for five bytes more than the word. The filling "x" is no point value, so a
    // place left unwritten would show up in a comparison.
    std::vector<char> hyphens(word.size() + 5, 'x');
    char** rep = nullptr;
    int* pos = nullptr;
    int* cut = nullptr;
    hnj_hyphen_hyphenate2(dictionary, word.c_str(), static_cast<int>(word.size()), hyphens.data(), nullptr, &rep,
                          &pos, &cut);
    // Noted before the array is freed, because the pointer may not be examined afterwards.
    // libhyphen allocates rep only when a pattern that changes letters applies.
    const bool replaced = rep != nullptr;
    if (rep != nullptr) {
        // The array has one entry per byte of the word, most often null, which free accepts. The
        // strings go first, as the array holds the only pointers to them.
        for (std::size_t i = 0; i < word.size(); ++i) std::free(rep[i]);
        std::free(rep);
    }
    std::free(pos);
    std::free(cut);
    return replaced ? "<non-standard>" : std::string(hyphens.data());
}

// The marker for a refused word differs from any string of points and from libhyphenPoints' own
// marker, so the comparison counts either as a difference.
std::string compiledPoints(const CompiledHyphenation& dictionary, const std::string& word)
{
    std::vector<char> hyphens(word.size() + 5, 'x');
    if (!dictionary.hyphenate(word.c_str(), static_cast<int>(word.size()), hyphens.data())) return "<damaged>";
    return std::string(hyphens.data());
}

// The letters of each pattern of a pattern file, without its digits and dots.
std::vector<std::string> patternLetters(const std::string& source)
{
    // start stays on the newline before the line to be read. Each turn takes the text from start +
    // 1 up to the next newline, and a last line without one runs to the end of the source. A
    // pattern such as ".ab1c" yields "abc".
    std::vector<std::string> letters;
    std::size_t start = source.find('\n');  // after the charset
    while (start != std::string::npos && start < source.size()) {
        const std::size_t end = source.find('\n', start + 1);
        const std::string line = source.substr(start + 1, end == std::string::npos ? end : end - start - 1);
        start = end;
        // Lines with a space are settings such as "LEFTHYPHENMIN 2", not patterns.
        if (line.empty() || line[0] == '#' || line[0] == '%' || line.find(' ') != std::string::npos) continue;
        std::string word;
        for (const char c : line) {
            if ((c < '0' || c > '9') && c != '.' && c != '\r') word += c;
        }
        if (!word.empty()) letters.push_back(word);
    }
    return letters;
}

// The words of the corpus books' texts (UTF-8), with their apostrophes and hyphens.
std::vector<std::string> corpusWords()
{
    std::vector<std::string> words;
    TestFSManager manager{'?'};
    for (const char* name : {"live-manual-de.epub", "live-manual-en.epub"}) {
        const std::string book = Corpus::book(name);
        if (book.empty()) continue;
        std::vector<std::string> entries;
        ZipEntryCache::getZipEntryCache(book)->collectFileNames(entries);
        // One set for each book: a word repeats within a book only once, but a word that both
        // books use is listed twice, which costs time and changes no result.
        std::set<std::string> seen;
        for (const std::string& entry : entries) {
            if (entry.size() < 6 || entry.compare(entry.size() - 6, 6, ".xhtml") != 0) continue;
            std::unique_ptr<InputStream> stream = FileService(manager.entryPath(book, entry)).inputStream();
            if (stream == nullptr || !stream->open()) continue;
            const std::string text = StreamContents::readAll(*stream);
            std::string word;
            bool inTag = false;
            for (const char c : text) {
                // std::isalnum is undefined for negative values, which a plain char may have for
                // bytes of 0x80 and above.
                const auto byte = static_cast<unsigned char>(c);
                if (c == '<') inTag = true;
                // Bytes of 0x80 and above all count as parts of a word, so UTF-8 letters stay
                // whole, and so do typographic quotes and dashes next to them. A tag ends a word:
                // "ab<i>cd" gives "ab" and "cd".
                const bool part = !inTag && (byte >= 0x80 || std::isalnum(byte) || c == '\'' || c == '-');
                if (c == '>') inTag = false;
                if (part) {
                    word += c;
                } else if (!word.empty()) {
                    if (seen.insert(word).second) words.push_back(word);
                    word.clear();
                }
            }
        }
        ZipEntryCache::deleteZipEntryCache(book);
    }
    return words;
}

// UTF-8 in the dictionary's charset; false when a letter has no place in it.
bool inCharset(const std::string& utf8, const char* charset, std::string& out)
{
    // Only the beginning of the name is compared.
    if (std::strncmp(charset, "UTF-8", 5) == 0) {
        out = utf8;
        return true;
    }
    if (std::strncmp(charset, "ISO8859-1", 9) != 0) return false;
    out.clear();
    for (std::size_t at = 0; at < utf8.size(); ++at) {
        const auto lead = static_cast<unsigned char>(utf8[at]);
        if (lead < 0x80) {
            out += utf8[at];
        } else if ((lead == 0xC2 || lead == 0xC3) && at + 1 < utf8.size()) {
            // The leads C2 and C3 cover U+0080 to U+00FF, the upper half of ISO 8859-1. For "é",
            // C3 A9, the lead gives 3 << 6 = 0xC0 and the second byte 0x29, together 0xE9. The
            // increment also steps over the second byte.
            out += static_cast<char>(((lead & 0x03) << 6) | (static_cast<unsigned char>(utf8[++at]) & 0x3F));
        } else {
            return false;
        }
    }
    return true;
}

// Words for a dictionary: its patterns' letters, the corpus's words it can
// spell, these joined into compounds (with apostrophes, hyphens, digits,
// capitals, and beyond a hundred letters), and words of one or two letters.
std::vector<std::string> wordsFor(const std::string& source, const char* charset,
                                  const std::vector<std::string>& corpus)
{
    std::vector<std::string> words = {"",   "a",   "ab",    "a'",        "'a", "-",   "--",     "'",     "l'a",
                                      "ab-", "-ab", "e-mail", "ab12cd", "12ab", "ab12", "a.b",  "x'y-z", "AbCd"};
    // Some literals are written in two pieces because a hex escape takes in every hex digit after
    // it: the "c" of "ce" would otherwise become part of \x83.
    if (std::strncmp(charset, "UTF-8", 5) == 0) {
        // Ligatures, typographic apostrophes and dashes, and a stray continuation byte.
        for (const char* w : {"\xef\xac\x81nance", "of\xef\xac\x83" "ce", "\xef\xac\x84ing", "don\xe2\x80\x99t",
                              "a\xe2\x80\x93z", "\x80" "abc", "\xc3\xa9t\xc3\xa9"}) {
            words.push_back(w);
        }
    }
    const std::vector<std::string> letters = patternLetters(source);
    words.insert(words.end(), letters.begin(), letters.end());
    std::vector<std::string> spelled;
    for (const std::string& word : corpus) {
        std::string encoded;
        if (inCharset(word, charset, encoded)) spelled.push_back(encoded);
    }
    words.insert(words.end(), spelled.begin(), spelled.end());
    // With 500 corpus words or fewer, as when the books are absent, the compounds are made from
    // the patterns' letters instead.
    const std::vector<std::string>& parts = spelled.size() > 500 ? spelled : letters;
    // The fixed seed and plain remainders, rather than a library distribution, give the same words
    // on each run and each standard library, so a reported failure can be repeated.
    std::mt19937 random(7);
    // The list must not be empty, since its size is the divisor.
    const auto any = [&](const std::vector<std::string>& from) { return from[random() % from.size()]; };
    for (int i = 0; i < 20000 && !parts.empty(); ++i) {
        std::string word = any(parts);
        // Adds up to three pattern pieces, so that patterns meet across the joins.
        for (int more = static_cast<int>(random() % 4); more > 0; --more) word += any(letters);
        for (const char* mark : {"'", "-", "3", "A"}) {
            // Each mark goes in with a chance of one in eight, anywhere from before the first byte
            // to after the last. In UTF-8 it can fall inside a character, which tests malformed
            // input as well.
            if (random() % 8 == 0) word.insert(random() % (word.size() + 1), mark);
        }
        words.push_back(word);
    }
    for (int i = 0; i < 100 && !parts.empty(); ++i) {
        std::string word;
        while (word.size() <= 120) word += any(parts);
        words.push_back(word);
    }
    return words;
}

}  // namespace

// Both records must agree with libhyphen: the program's shows that the build wrote it rightly, the
// appended one that append and find work together at run time.
TEST(CompiledHyphenation, HyphenatesInPlaceAsLibhyphenDoes)
{
    // Every pattern file the build compiled, each once (the folder names
    // most files twice); the program's own tables, and a record appended
    // after another, against libhyphen's load of the same file.
    const std::vector<std::string> corpus = corpusWords();
    std::set<std::string> files;
    std::error_code error;
    // With the error code a missing folder gives an empty range instead of an exception, and the
    // test ends in its skip.
    for (const auto& entry : std::filesystem::directory_iterator("/usr/share/hyphen", error)) {
        if (entry.path().extension() == ".dic") files.insert(std::filesystem::canonical(entry.path(), error).string());
    }
    int checked = 0;
    for (const std::string& file : files) {
        const std::string source = readFile(file);
        const CompiledHyphenation kept = keptByTheProgram(source);
        if (!kept) continue;
        const Loaded built = loadWithLibhyphen(file);
        ASSERT_NE(built, nullptr) << file;
        std::string archive;
        // The same tables are stored first under another source, so find has to pass a record that
        // does not match before it reaches the right one.
        ASSERT_TRUE(CompiledHyphenation::append(archive, "other bytes", built.get()));
        ASSERT_TRUE(CompiledHyphenation::append(archive, source, built.get()));
        const CompiledHyphenation appended = findIn(archive, source);
        ASSERT_TRUE(appended) << file;
        EXPECT_STREQ(kept.charset(), built->cset);
        EXPECT_EQ(kept.leftMin(), built->lhmin);
        EXPECT_EQ(kept.rightMin(), built->rhmin);
        int differ = 0;
        const std::vector<std::string> words = wordsFor(source, built->cset, corpus);
        for (const std::string& word : words) {
            const std::string expected = libhyphenPoints(built.get(), word);
            const std::string got = compiledPoints(kept, word);
            // Failures are all counted but only the first ten written out. The message shows the
            // points of kept, so equal strings in it mean that the appended record is the one that
            // differs.
            if ((got != expected || compiledPoints(appended, word) != expected) && ++differ <= 10) {
                ADD_FAILURE() << file << " [" << word << "] libhyphen " << expected << ", compiled " << got;
            }
        }
        EXPECT_EQ(differ, 0) << file << ": of " << words.size() << " words";
        ++checked;
    }
    if (checked == 0) GTEST_SKIP() << "no compiled hyphenation dictionary on this system";
}

// A record must answer only to its own source, and a cut archive must give nothing rather than be
// read past its end.
TEST(CompiledHyphenation, OtherBytesOrABrokenArchiveGiveNothing)
{
    const std::string file = "/usr/share/hyphen/hyph_en_US.dic";
    std::string source = readFile(file);
    if (source.empty()) GTEST_SKIP() << "no English dictionary on this system";
    const Loaded built = loadWithLibhyphen(file);
    ASSERT_NE(built, nullptr);
    std::string archive;
    ASSERT_TRUE(CompiledHyphenation::append(archive, source, built.get()));
    std::string changed = source;
    // A single flipped bit, with the length unchanged, must be enough to miss the record.
    changed[changed.size() / 2] ^= 1;
    EXPECT_FALSE(findIn(archive, changed));
    EXPECT_FALSE(findIn(archive, source + "\n"));
    for (std::size_t cut : {std::size_t{0}, std::size_t{10}, std::size_t{30}, archive.size() / 2, archive.size() - 1}) {
        EXPECT_FALSE(CompiledHyphenation::find(archive.data(), cut, source.data(), source.size())) << cut;
    }
    // Damaged tables past the header are found, and hyphenate within their
    // bounds: the words give libhyphen's points or none.
    const std::vector<std::string> words = {"hyphenation", "representative", "unbelievable", "e-mail", "don't"};
    for (std::size_t step : {7u, 13u, 101u}) {
        std::string damaged = archive;
        // Every byte touched really changes: x * 31 + 5 equals x modulo 256 only if 30 * x + 5 is
        // a multiple of 256, and that sum is odd. A zero, for one, becomes 5.
        for (std::size_t at = 200; at < damaged.size(); at += step) damaged[at] = static_cast<char>(damaged[at] * 31 + 5);
        const CompiledHyphenation kept = findIn(damaged, source);
        if (!kept) continue;
        for (const std::string& word : words) {
            const std::string got = compiledPoints(kept, word);
            // Damaged tables may give wrong points, so only the form is checked: a refusal, or one
            // mark for each byte of the word.
            EXPECT_TRUE(got == "<damaged>" || got.size() == word.size()) << step << " " << word << " " << got;
        }
    }
}

TEST(CompiledHyphenation, NonStandardPatternsAreLeftToLibhyphen)
{
    // A pattern that changes the letters around its point ("Schiffahrt" to "Schiff-fahrt").
    TempDir dir;
    const std::string file = dir.write("hyph_xx.dic", "UTF-8\nf1f/ff=f,1,2\n1b\n");
    const Loaded built = loadWithLibhyphen(file);
    ASSERT_NE(built, nullptr);
    std::string archive;
    // append must refuse the whole dictionary and leave the archive as it was, with no
    // half-written record.
    EXPECT_FALSE(CompiledHyphenation::append(archive, readFile(file), built.get()));
    EXPECT_TRUE(archive.empty());
}

TEST(CompiledHyphenation, TheProgramKeepsTheDictionariesItsBuildFound)
{
    const std::string source = readFile("/usr/share/hyphen/hyph_de_DE.dic");
    if (source.empty()) GTEST_SKIP() << "no German dictionary on this system";
    const CompiledHyphenation kept = keptByTheProgram(source);
    ASSERT_TRUE(kept);
    EXPECT_STREQ(kept.charset(), "ISO8859-1");
    // An odd digit allows a break after its letter, an even one forbids it. The odd digits stand
    // at 2, 5 and 9, after "sil", "ben" and "tren"; the 2 and the 6 forbid a break.
    EXPECT_EQ(compiledPoints(kept, "silbentrennung"), "02100106010000") << "sil-ben-tren-nung";
}
