#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct _HyphenDict;

// Hyphenation dictionaries as libhyphen builds them, kept as tables that
// hyphenate where they lie. libhyphen's own loader spends seconds on the
// German patterns (its hash table chains hundreds of thousands of states
// through a few thousand buckets), and even a copy of what it built is
// megabytes of fresh memory before the first word breaks; so the program's
// build runs it and keeps the result, and a word reads only the states its
// letters reach. The reader takes a kept dictionary only when its pattern
// file has exactly the bytes it was built from.
class CompiledHyphenation {
public:
    // Appends the dictionary libhyphen loaded from the pattern file's bytes;
    // false, with nothing appended, for one with non-standard (replacing)
    // patterns, which libhyphen keeps loading and applying itself.
    static bool append(std::string& archive, const std::string& source, const _HyphenDict* dictionary);
    // The dictionary kept for these pattern file bytes; none (false) when the
    // archive has none or is damaged. It points into the archive.
    static CompiledHyphenation find(const char* archive, std::size_t size, const char* source,
                                    std::size_t sourceSize);

    explicit operator bool() const { return levelCount > 0; }
    // The dictionary's charset name and left and right hyphen minimums, as libhyphen reads them.
    const char* charset() const;
    int leftMin() const;
    int rightMin() const;

    // What libhyphen's hnj_hyphen_hyphenate2 gives for this dictionary with no
    // hyphenated word asked for: `hyphens`, of size + 5 bytes, gets a digit
    // per byte of the word (per character for UTF-8), odd where it may
    // break after it. False, with no break, when the tables prove damaged.
    bool hyphenate(const char* word, int size, char* hyphens) const;

private:
    static constexpr int MaxLevels = 4;

    // One level's tables in the archive: a dictionary and the levels after it
    // (compound words' parts are hyphenated by the next level).
    struct Level {
        char lhmin = 0;
        char rhmin = 0;
        char clhmin = 0;
        char crhmin = 0;
        bool utf8 = false;
        const char* charset = nullptr;
        // The forbidden sequences, terminated texts one after another.
        const char* nohyphen = nullptr;
        std::uint32_t nohyphenSize = 0;
        std::uint32_t states = 0;
        const char* entries = nullptr;
        std::uint32_t transitions = 0;
        const char* letters = nullptr;
        const char* targets = nullptr;
        std::uint32_t textSize = 0;
        const char* texts = nullptr;
    };

    static std::uint64_t fingerprint(const char* bytes, std::size_t size);
    static bool readLevel(const char*& at, const char* end, Level& level);
    bool hyphenateLevel(int level, const char* word, int size, char* hyphens, int clhmin, int crhmin, bool leftEnd,
                        bool rightEnd) const;
    static bool applyPatterns(const Level& level, const char* word, int size, char* hyphens);

    Level levels[MaxLevels];
    int levelCount = 0;
};
