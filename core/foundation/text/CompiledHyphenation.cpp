#include "core/foundation/text/CompiledHyphenation.h"

#include <hyphen.h>

#include <cstring>
#include <string_view>
#include <vector>

// An archive is a run of records: the source's size and fingerprint, the
// record's length, then each dictionary of the chain (a dictionary and the
// levels after it): its options, its charset, the forbidden sequences, the
// texts of its states' matches, its states as fixed-size entries (match,
// fallback state, first transition and count) and its transitions as two
// arrays, their letters and their target states. A word is hyphenated over
// these bytes where they lie, and every index read is checked on the way:
// taking a dictionary costs a look at its header, not a pass over its states.
namespace {

constexpr std::uint32_t NoText = 0xFFFFFFFFu;

template <typename T>
void put(std::string& out, T value)
{
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

void putBytes(std::string& out, const char* bytes, std::uint32_t size)
{
    put(out, size);
    out.append(bytes, size);
}

// A state as the archive keeps it; the match is an offset into the level's texts.
struct StateEntry {
    std::uint32_t match;
    std::int32_t fallbackState;
    std::uint32_t firstTransition;
    std::uint32_t transitions;
};

// The text's offset in the level's texts, which it joins, or NoText.
std::uint32_t putText(std::string& texts, const char* text)
{
    if (text == nullptr) return NoText;
    const auto at = static_cast<std::uint32_t>(texts.size());
    texts.append(text, std::strlen(text) + 1);
    return at;
}

template <typename T>
T load(const char* at)
{
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

struct Reader {
    const char* at;
    const char* end;
    bool ok = true;

    template <typename T>
    T get()
    {
        if (end - at < static_cast<std::ptrdiff_t>(sizeof(T))) {
            ok = false;
            return T{};
        }
        const T value = load<T>(at);
        at += sizeof(T);
        return value;
    }
    // Bytes kept in the archive itself: a pointer into it, or null.
    const char* bytes(std::uint64_t size)
    {
        if (size == NoText) return nullptr;
        if (static_cast<std::uint64_t>(end - at) < size) {
            ok = false;
            return nullptr;
        }
        const char* start = at;
        at += size;
        return start;
    }
};

// What libhyphen adds to the letters before a UTF-8 ligature (U+FB00 to
// U+FB06, whose last byte this is) when it keeps a word's first letters
// whole: one for the three-letter ffi and ffl.
int ligatureExtra(unsigned char last) { return last == 0x83 || last == 0x84 ? 1 : 0; }

// The word's byte, or the end's zero past it, as libhyphen reads a terminated word.
unsigned char byteAt(const char* word, int size, int at)
{
    return at < size ? static_cast<unsigned char>(word[at]) : 0;
}

bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

bool startsLigature(bool utf8, const char* word, int size, int at)
{
    return utf8 && byteAt(word, size, at) == 0xEF && byteAt(word, size, at + 1) == 0xAC;
}

// No break within `minimum` letters of the word's start (libhyphen counts
// a ligature as its letters and leaves leading digits out).
void keepLeft(bool utf8, const char* word, int size, char* hyphens, int minimum)
{
    int letters = 1;
    if (startsLigature(utf8, word, size, 0)) letters += ligatureExtra(byteAt(word, size, 2));
    for (int j = 0; isDigit(byteAt(word, size, j)); ++j) --letters;
    int j = 0;
    for (; letters < minimum && byteAt(word, size, j) != 0; ++letters) {
        do {
            hyphens[j] = '0';
            ++j;
            if (startsLigature(utf8, word, size, j)) letters += ligatureExtra(byteAt(word, size, j + 2));
        } while (utf8 && (byteAt(word, size, j) & 0xC0) == 0x80);
    }
}

// No break within `minimum` letters of the word's end (trailing digits left out).
void keepRight(bool utf8, const char* word, int size, char* hyphens, int minimum)
{
    int letters = 0;
    for (int j = size - 1; j > 0 && isDigit(byteAt(word, size, j)); --j) --letters;
    for (int j = size - 1; letters < minimum && j > 0; --j) {
        hyphens[j] = '0';
        const unsigned char c = byteAt(word, size, j);
        if (!utf8 || (c & 0xC0) == 0xC0 || (c & 0x80) == 0) ++letters;
    }
}

}  // namespace

std::uint64_t CompiledHyphenation::fingerprint(const char* bytes, std::size_t size)
{
    // Four words a step in four independent lanes: the reader fingerprints a
    // megabyte of patterns before the first word of a German book breaks.
    constexpr std::uint64_t Basis = 1469598103934665603ull;
    constexpr std::uint64_t Prime = 1099511628211ull;
    const auto mix = [](std::uint64_t hash, std::uint64_t word) {
        hash = (hash ^ word) * Prime;
        return hash ^ (hash >> 29);
    };
    std::uint64_t lanes[4] = {Basis, Basis + 1, Basis + 2, Basis + 3};
    std::size_t at = 0;
    for (; at + sizeof lanes <= size; at += sizeof lanes) {
        for (int lane = 0; lane < 4; ++lane) {
            lanes[lane] = mix(lanes[lane], load<std::uint64_t>(bytes + at + lane * sizeof(std::uint64_t)));
        }
    }
    std::uint64_t hash = Basis;
    for (const std::uint64_t lane : lanes) hash = mix(hash, lane);
    for (; at + sizeof(std::uint64_t) <= size; at += sizeof(std::uint64_t)) {
        hash = mix(hash, load<std::uint64_t>(bytes + at));
    }
    for (; at < size; ++at) hash = (hash ^ static_cast<unsigned char>(bytes[at])) * Prime;
    return hash;
}

bool CompiledHyphenation::append(std::string& archive, const std::string& source, const HyphenDict* dictionary)
{
    std::string record;
    int levels = 0;
    for (const HyphenDict* d = dictionary; d != nullptr && levels < MaxLevels; d = d->nextlevel) ++levels;
    put(record, static_cast<std::int32_t>(levels));
    const HyphenDict* d = dictionary;
    for (int level = 0; level < levels; ++level, d = d->nextlevel) {
        put(record, d->lhmin);
        put(record, d->rhmin);
        put(record, d->clhmin);
        put(record, d->crhmin);
        put(record, static_cast<std::int32_t>(d->utf8));
        record.append(d->cset, MAX_NAME);
        // libhyphen applies nohyphenl + 1 forbidden sequences.
        const char* end = d->nohyphen;
        for (int i = 0; end != nullptr && i <= d->nohyphenl; ++i) end += std::strlen(end) + 1;
        if (d->nohyphen == nullptr) {
            put(record, NoText);
        } else {
            putBytes(record, d->nohyphen, static_cast<std::uint32_t>(end - d->nohyphen));
        }
        std::string texts;
        std::string entries;
        std::string letters;
        std::string targets;
        for (int i = 0; i < d->num_states; ++i) {
            const HyphenState& s = d->states[i];
            if (s.repl != nullptr) return false;
            StateEntry entry{};
            entry.match = putText(texts, s.match);
            entry.fallbackState = s.fallback_state;
            entry.firstTransition = static_cast<std::uint32_t>(letters.size());
            entry.transitions = static_cast<std::uint32_t>(s.num_trans);
            entries.append(reinterpret_cast<const char*>(&entry), sizeof entry);
            for (int t = 0; t < s.num_trans; ++t) {
                letters.push_back(s.trans[t].ch);
                put(targets, static_cast<std::int32_t>(s.trans[t].new_state));
            }
        }
        put(record, static_cast<std::uint32_t>(d->num_states));
        put(record, static_cast<std::uint32_t>(letters.size()));
        putBytes(record, texts.data(), static_cast<std::uint32_t>(texts.size()));
        record += entries;
        record += letters;
        record += targets;
    }
    put(archive, static_cast<std::uint64_t>(source.size()));
    put(archive, fingerprint(source.data(), source.size()));
    put(archive, static_cast<std::uint64_t>(record.size()));
    archive += record;
    return true;
}

bool CompiledHyphenation::readLevel(const char*& at, const char* end, Level& level)
{
    Reader in{at, end};
    level.lhmin = in.get<char>();
    level.rhmin = in.get<char>();
    level.clhmin = in.get<char>();
    level.crhmin = in.get<char>();
    level.utf8 = in.get<std::int32_t>() != 0;
    level.charset = in.bytes(MAX_NAME);
    level.nohyphenSize = in.get<std::uint32_t>();
    level.nohyphen = in.bytes(level.nohyphenSize);
    if (level.nohyphen == nullptr) level.nohyphenSize = 0;
    level.states = in.get<std::uint32_t>();
    level.transitions = in.get<std::uint32_t>();
    level.textSize = in.get<std::uint32_t>();
    level.texts = in.bytes(level.textSize);
    level.entries = in.bytes(std::uint64_t{level.states} * sizeof(StateEntry));
    level.letters = in.bytes(level.transitions);
    level.targets = in.bytes(std::uint64_t{level.transitions} * sizeof(std::int32_t));
    // Texts end terminated, so an offset below their end names a terminated text.
    const auto terminated = [](const char* bytes, std::uint32_t size) {
        return size == 0 || (bytes != nullptr && bytes[size - 1] == '\0');
    };
    if (!in.ok || level.charset == nullptr || level.charset[MAX_NAME - 1] != '\0' || level.states == 0 ||
        level.states > (1u << 30) || level.transitions > (1u << 30) || level.texts == nullptr ||
        !terminated(level.texts, level.textSize) || !terminated(level.nohyphen, level.nohyphenSize)) {
        return false;
    }
    at = in.at;
    return true;
}

CompiledHyphenation CompiledHyphenation::find(const char* archive, std::size_t size, const char* source,
                                              std::size_t sourceSize)
{
    // Only a record made from as many bytes can match; the fingerprint waits for one.
    std::uint64_t wanted = 0;
    bool fingerprinted = false;
    Reader in{archive, archive + size};
    while (in.ok && in.at < in.end) {
        const auto recordSource = in.get<std::uint64_t>();
        const auto recordFingerprint = in.get<std::uint64_t>();
        const char* record = in.bytes(in.get<std::uint64_t>());
        if (!in.ok) break;
        if (recordSource != sourceSize) continue;
        if (!fingerprinted) {
            wanted = fingerprint(source, sourceSize);
            fingerprinted = true;
        }
        if (recordFingerprint != wanted) continue;
        Reader levels{record, in.at};
        const auto count = levels.get<std::int32_t>();
        if (!levels.ok || count < 1 || count > MaxLevels) break;
        CompiledHyphenation found;
        for (int level = 0; level < count; ++level) {
            if (!readLevel(levels.at, levels.end, found.levels[level])) return {};
        }
        found.levelCount = count;
        return found;
    }
    return {};
}

const char* CompiledHyphenation::charset() const { return levels[0].charset; }

int CompiledHyphenation::leftMin() const { return levels[0].lhmin; }

int CompiledHyphenation::rightMin() const { return levels[0].rhmin; }

bool CompiledHyphenation::applyPatterns(const Level& level, const char* word, int size, char* hyphens)
{
    // The patterns run over the word between dots, digits read as dots;
    // hyphens[i] is first the digit before letter i of that text.
    std::string text(static_cast<std::size_t>(size) + 2, '.');
    for (int i = 0; i < size; ++i) {
        if (!isDigit(static_cast<unsigned char>(word[i]))) text[static_cast<std::size_t>(i) + 1] = word[i];
    }
    const int length = size + 2;
    std::memset(hyphens, '0', static_cast<std::size_t>(length));
    const auto entry = [&](std::int64_t state) { return load<StateEntry>(level.entries + state * sizeof(StateEntry)); };
    std::int64_t state = 0;
    for (int i = 0; i < length; ++i) {
        const char letter = text[static_cast<std::size_t>(i)];
        // A state stands for at most the i letters read, so its fallbacks end within i + 2 steps.
        bool matched = false;
        for (int step = 0; step <= i + 2; ++step) {
            if (state == -1) break;
            if (state < 0 || state >= level.states) return false;
            const StateEntry s = entry(state);
            if (s.firstTransition > level.transitions || s.transitions > level.transitions - s.firstTransition) {
                return false;
            }
            const char* first = level.letters + s.firstTransition;
            const auto* move = static_cast<const char*>(std::memchr(first, letter, s.transitions));
            if (move != nullptr) {
                state = load<std::int32_t>(level.targets + (s.firstTransition + (move - first)) * sizeof(std::int32_t));
                matched = true;
                break;
            }
            state = s.fallbackState;
        }
        if (!matched) {
            // Not even the empty pattern goes on with this letter: start over after it.
            if (state != -1) return false;
            state = 0;
            continue;
        }
        if (state < 0 || state >= level.states) return false;
        const std::uint32_t match = entry(state).match;
        if (match == NoText) continue;
        if (match >= level.textSize) return false;
        const char* digits = level.texts + match;
        const auto digitCount = static_cast<int>(std::strlen(digits));
        const int offset = i + 1 - digitCount;
        if (offset < 0) return false;
        for (int k = 0; k < digitCount; ++k) {
            if (hyphens[offset + k] < digits[k]) hyphens[offset + k] = digits[k];
        }
    }
    // Now hyphens[i] tells of a break after letter i.
    int i = 0;
    for (; i < size - 1; ++i) hyphens[i] = hyphens[i + 1];
    for (; i < size + 4; ++i) hyphens[i] = '0';
    hyphens[size] = '\0';
    return true;
}

bool CompiledHyphenation::hyphenateLevel(int level, const char* word, int size, char* hyphens, int clhmin,
                                         int crhmin, bool leftEnd, bool rightEnd) const
{
    const Level& tables = levels[level];
    if (!applyPatterns(tables, word, size, hyphens)) return false;
    if (level + 1 == levelCount) return true;
    // A level before the last finds the parts of a compound (and the words
    // around a hyphen or an apostrophe): each part of three letters or more
    // is hyphenated as a word of its own, from this level again; a word it
    // leaves whole goes to the next level, and keeps the compound minimums
    // at the ends it shares with another part.
    // libhyphen hands a part over from its text with digits as dots, but
    // the letter after a part it hyphenated as it stands.
    std::string text(word, static_cast<std::size_t>(size));
    for (char& c : text) {
        if (isDigit(static_cast<unsigned char>(c))) c = '.';
    }
    std::vector<char> partHyphens(static_cast<std::size_t>(size) + 5);
    int begin = 0;
    for (int i = 0; i < size; ++i) {
        const bool bounds = (hyphens[i] & 1) != 0;
        if (!bounds && !(begin > 0 && i + 1 == size)) continue;
        if (i - begin > 1) {
            if (!hyphenateLevel(level, text.data() + begin, i - begin + 1, partHyphens.data(), clhmin, crhmin,
                                begin > 0 ? false : leftEnd, bounds ? false : rightEnd)) {
                return false;
            }
            // The part's last two points stay this level's.
            std::memcpy(hyphens + begin, partHyphens.data(), static_cast<std::size_t>(i - begin - 1));
            if (i + 1 < size) text[static_cast<std::size_t>(i) + 1] = word[i + 1];
        }
        begin = i + 1;
    }
    if (begin == 0) {
        if (!hyphenateLevel(level + 1, word, size, hyphens, clhmin, crhmin, leftEnd, rightEnd)) return false;
        if (!leftEnd) keepLeft(tables.utf8, word, size, hyphens, clhmin);
        if (!rightEnd) keepRight(tables.utf8, word, size, hyphens, crhmin);
    }
    return true;
}

bool CompiledHyphenation::hyphenate(const char* word, int size, char* hyphens) const
{
    if (levelCount == 0 || size < 0) return false;
    const Level& first = levels[0];
    if (!hyphenateLevel(0, word, size, hyphens, first.clhmin, first.crhmin, true, true)) {
        std::memset(hyphens, '0', static_cast<std::size_t>(size));
        hyphens[size] = '\0';
        return false;
    }
    keepLeft(first.utf8, word, size, hyphens, first.lhmin > 0 ? first.lhmin : 2);
    keepRight(first.utf8, word, size, hyphens, first.rhmin > 0 ? first.rhmin : 2);
    // No break after a forbidden sequence nor before it.
    const std::string_view text(word, static_cast<std::size_t>(size));
    for (const char* sequence = first.nohyphen; sequence < first.nohyphen + first.nohyphenSize;
         sequence += std::strlen(sequence) + 1) {
        const std::size_t length = std::strlen(sequence);
        if (length == 0) continue;
        for (std::size_t at = text.find(sequence); at != std::string_view::npos; at = text.find(sequence, at + 1)) {
            hyphens[at + length - 1] = '0';
            if (at > 0) hyphens[at - 1] = '0';
        }
    }
    if (first.utf8 && (byteAt(word, size, 0) >> 6) != 2) {
        // Points per character: each takes the point of its last byte.
        int character = -1;
        for (int i = 0; i < size; ++i) {
            if ((static_cast<unsigned char>(word[i]) >> 6) != 2) ++character;
            hyphens[character] = hyphens[i];
        }
        hyphens[character + 1] = '\0';
    }
    return true;
}
