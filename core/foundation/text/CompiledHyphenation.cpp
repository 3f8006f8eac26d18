#include "core/foundation/text/CompiledHyphenation.h"

#include <hyphen.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

// An archive is a run of records: the source's size and fingerprint, the
// record's length, then each dictionary of the chain (a dictionary and the
// levels after it): its options, its charset, the forbidden sequences, the
// texts of its states' matches and replacements, its states as fixed-size
// entries pointing into those texts, and its transitions as the program lays
// them out. The German patterns have hundreds of thousands of states: reading
// them must cost a copy and a pass that sets the pointers, no more.
namespace {

constexpr int MaxLevels = 4;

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

constexpr std::uint32_t NoText = 0xFFFFFFFFu;

// A state as the archive keeps it; texts are offsets into the level's texts.
struct StateEntry {
    std::uint32_t match;
    std::uint32_t repl;
    std::int32_t fallbackState;
    std::int32_t numTrans;
    signed char replindex;
    signed char replcut;
};

// The text's offset in the level's texts, which it joins, or NoText.
std::uint32_t putText(std::string& texts, const char* text)
{
    if (text == nullptr) return NoText;
    const auto at = static_cast<std::uint32_t>(texts.size());
    texts.append(text, std::strlen(text) + 1);
    return at;
}

struct Reader {
    const char* at;
    const char* end;
    bool ok = true;

    template <typename T>
    T get()
    {
        T value{};
        if (end - at < static_cast<std::ptrdiff_t>(sizeof value)) {
            ok = false;
            return value;
        }
        std::memcpy(&value, at, sizeof value);
        at += sizeof value;
        return value;
    }
    // Bytes kept in the archive itself: a pointer into it, or null.
    const char* bytes(std::uint32_t size)
    {
        if (size == 0xFFFFFFFFu) return nullptr;
        if (end - at < static_cast<std::ptrdiff_t>(size)) {
            ok = false;
            return nullptr;
        }
        const char* start = at;
        at += size;
        return start;
    }
};

// Each level is one block: the dictionary, its states and their transitions.
// Matches, replacements and the forbidden sequences point into the archive,
// which lives as long as the program.
HyphenDict* readLevel(Reader& in)
{
    HyphenDict head{};
    head.lhmin = in.get<char>();
    head.rhmin = in.get<char>();
    head.clhmin = in.get<char>();
    head.crhmin = in.get<char>();
    head.utf8 = in.get<std::int32_t>();
    const char* charset = in.bytes(MAX_NAME);
    head.nohyphenl = in.get<std::int32_t>();
    head.nohyphen = const_cast<char*>(in.bytes(in.get<std::uint32_t>()));
    head.num_states = in.get<std::int32_t>();
    const auto transitions = in.get<std::uint32_t>();
    if (!in.ok || charset == nullptr || head.num_states < 0 || head.num_states > (1 << 26) ||
        transitions > (1u << 26)) {
        return nullptr;
    }
    const auto textSize = in.get<std::uint32_t>();
    const char* texts = in.bytes(textSize);
    const std::size_t states = static_cast<std::size_t>(head.num_states);
    const char* entries = in.bytes(static_cast<std::uint32_t>(states * sizeof(StateEntry)));
    const char* moves = in.bytes(static_cast<std::uint32_t>(transitions * sizeof(HyphenTrans)));
    // Every offset below the texts' end then names a terminated text.
    if (!in.ok || (textSize > 0 && (texts == nullptr || texts[textSize - 1] != '\0')) ||
        (states > 0 && entries == nullptr) || (transitions > 0 && moves == nullptr)) {
        return nullptr;
    }
    std::memcpy(head.cset, charset, MAX_NAME);
    void* block = std::malloc(sizeof(HyphenDict) + states * sizeof(HyphenState) + transitions * sizeof(HyphenTrans));
    if (block == nullptr) return nullptr;
    auto* dictionary = new (block) HyphenDict(head);
    auto* state = reinterpret_cast<HyphenState*>(dictionary + 1);
    auto* transition = reinterpret_cast<HyphenTrans*>(state + states);
    dictionary->states = state;
    if (transitions > 0) std::memcpy(transition, moves, transitions * sizeof(HyphenTrans));
    const auto text = [&](std::uint32_t at, bool& ok) -> char* {
        if (at == NoText) return nullptr;
        if (at >= textSize) ok = false;
        return ok ? const_cast<char*>(texts + at) : nullptr;
    };
    bool ok = true;
    std::uint32_t used = 0;
    for (std::size_t i = 0; i < states && ok; ++i, ++state) {
        StateEntry entry;
        std::memcpy(&entry, entries + i * sizeof(StateEntry), sizeof entry);
        state->match = text(entry.match, ok);
        state->repl = text(entry.repl, ok);
        state->replindex = entry.replindex;
        state->replcut = entry.replcut;
        state->fallback_state = entry.fallbackState;
        state->num_trans = entry.numTrans;
        if (entry.numTrans < 0 || static_cast<std::uint32_t>(entry.numTrans) > transitions - used) {
            ok = false;
            break;
        }
        state->trans = entry.numTrans > 0 ? transition + used : nullptr;
        used += static_cast<std::uint32_t>(entry.numTrans);
    }
    if (!ok) {
        std::free(block);
        return nullptr;
    }
    return dictionary;
}

}  // namespace

std::uint64_t CompiledHyphenation::fingerprint(const std::string& bytes)
{
    // Eight bytes a step: the reader fingerprints a megabyte of patterns
    // before the first word of a German book breaks.
    std::uint64_t hash = 1469598103934665603ull;
    std::size_t at = 0;
    for (; at + sizeof(std::uint64_t) <= bytes.size(); at += sizeof(std::uint64_t)) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + at, sizeof word);
        hash = (hash ^ word) * 1099511628211ull;
        hash ^= hash >> 29;
    }
    for (; at < bytes.size(); ++at) hash = (hash ^ static_cast<unsigned char>(bytes[at])) * 1099511628211ull;
    return hash;
}

void CompiledHyphenation::append(std::string& archive, const std::string& source, const HyphenDict* dictionary)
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
        put(record, static_cast<std::int32_t>(d->nohyphenl));
        // The forbidden sequences: nohyphenl texts one after another.
        const char* end = d->nohyphen;
        for (int i = 0; end != nullptr && i < d->nohyphenl; ++i) end += std::strlen(end) + 1;
        if (d->nohyphen == nullptr) {
            put(record, 0xFFFFFFFFu);
        } else {
            putBytes(record, d->nohyphen, static_cast<std::uint32_t>(end - d->nohyphen));
        }
        put(record, static_cast<std::int32_t>(d->num_states));
        std::string texts;
        std::string entries;
        std::string moves;
        std::uint32_t transitions = 0;
        for (int i = 0; i < d->num_states; ++i) {
            const HyphenState& s = d->states[i];
            StateEntry entry;
            std::memset(&entry, 0, sizeof entry);  // the padding too: the archive's bytes are the build's output
            entry.match = putText(texts, s.match);
            entry.repl = putText(texts, s.repl);
            entry.replindex = s.replindex;
            entry.replcut = s.replcut;
            entry.fallbackState = s.fallback_state;
            entry.numTrans = s.num_trans;
            entries.append(reinterpret_cast<const char*>(&entry), sizeof entry);
            for (int t = 0; t < s.num_trans; ++t) {
                HyphenTrans move;
                std::memset(&move, 0, sizeof move);
                move.ch = s.trans[t].ch;
                move.new_state = s.trans[t].new_state;
                moves.append(reinterpret_cast<const char*>(&move), sizeof move);
            }
            transitions += static_cast<std::uint32_t>(s.num_trans);
        }
        put(record, transitions);
        putBytes(record, texts.data(), static_cast<std::uint32_t>(texts.size()));
        record += entries;
        record += moves;
    }
    put(archive, static_cast<std::uint64_t>(source.size()));
    put(archive, fingerprint(source));
    put(archive, static_cast<std::uint64_t>(record.size()));
    archive += record;
}

HyphenDict* CompiledHyphenation::find(const char* archive, std::size_t size, const std::string& source)
{
    // Only a record made from as many bytes can match; the fingerprint waits for one.
    std::uint64_t wanted = 0;
    bool fingerprinted = false;
    Reader in{archive, archive + size};
    while (in.ok && in.at < in.end) {
        const auto sourceSize = in.get<std::uint64_t>();
        const auto sourceFingerprint = in.get<std::uint64_t>();
        const auto length = in.get<std::uint64_t>();
        if (!in.ok || length > static_cast<std::uint64_t>(in.end - in.at)) return nullptr;
        if (sourceSize == source.size() && !fingerprinted) {
            wanted = fingerprint(source);
            fingerprinted = true;
        }
        if (sourceSize != source.size() || sourceFingerprint != wanted) {
            in.at += length;
            continue;
        }
        Reader record{in.at, in.at + length};
        const auto levels = record.get<std::int32_t>();
        if (!record.ok || levels < 1 || levels > MaxLevels) return nullptr;
        HyphenDict* chain[MaxLevels] = {};
        for (int level = 0; level < levels; ++level) {
            chain[level] = readLevel(record);
            if (chain[level] == nullptr) {
                for (int i = 0; i < level; ++i) std::free(chain[i]);
                return nullptr;
            }
            if (level > 0) chain[level - 1]->nextlevel = chain[level];
        }
        return chain[0];
    }
    return nullptr;
}

void CompiledHyphenation::release(HyphenDict* dictionary)
{
    int levels = 0;
    while (dictionary != nullptr && levels++ < MaxLevels) {
        HyphenDict* next = dictionary->nextlevel;
        std::free(dictionary);
        dictionary = next;
    }
}
