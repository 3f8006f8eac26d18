#include "core/foundation/text/CompiledHyphenation.h"

#include <hyphen.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

// An archive is a run of records: the source's size and fingerprint, the
// record's length, then each dictionary of the chain (a dictionary and the
// levels after it): its options, its charset, the forbidden sequences, and
// its states with their matches, replacements and transitions.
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

void putText(std::string& out, const char* text)
{
    const std::uint32_t none = 0xFFFFFFFFu;
    if (text == nullptr) {
        put(out, none);
    } else {
        putBytes(out, text, static_cast<std::uint32_t>(std::strlen(text) + 1));
    }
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
    std::memcpy(head.cset, charset, MAX_NAME);
    const std::size_t states = static_cast<std::size_t>(head.num_states);
    void* block = std::malloc(sizeof(HyphenDict) + states * sizeof(HyphenState) + transitions * sizeof(HyphenTrans));
    if (block == nullptr) return nullptr;
    auto* dictionary = new (block) HyphenDict(head);
    auto* state = reinterpret_cast<HyphenState*>(dictionary + 1);
    auto* transition = reinterpret_cast<HyphenTrans*>(state + states);
    dictionary->states = state;
    std::uint32_t used = 0;
    for (std::size_t i = 0; i < states && in.ok; ++i, ++state) {
        state->match = const_cast<char*>(in.bytes(in.get<std::uint32_t>()));
        state->repl = const_cast<char*>(in.bytes(in.get<std::uint32_t>()));
        state->replindex = in.get<signed char>();
        state->replcut = in.get<signed char>();
        state->fallback_state = in.get<std::int32_t>();
        state->num_trans = in.get<std::int32_t>();
        if (state->num_trans < 0 || static_cast<std::uint32_t>(state->num_trans) > transitions - used) {
            in.ok = false;
            break;
        }
        state->trans = state->num_trans > 0 ? transition + used : nullptr;
        for (int t = 0; t < state->num_trans; ++t, ++used) {
            transition[used].ch = in.get<char>();
            transition[used].new_state = in.get<std::int32_t>();
        }
    }
    if (!in.ok) {
        std::free(block);
        return nullptr;
    }
    return dictionary;
}

}  // namespace

std::uint64_t CompiledHyphenation::fingerprint(const std::string& bytes)
{
    std::uint64_t hash = 1469598103934665603ull;
    for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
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
        std::uint32_t transitions = 0;
        for (int i = 0; i < d->num_states; ++i) transitions += static_cast<std::uint32_t>(d->states[i].num_trans);
        put(record, transitions);
        for (int i = 0; i < d->num_states; ++i) {
            const HyphenState& s = d->states[i];
            putText(record, s.match);
            putText(record, s.repl);
            put(record, s.replindex);
            put(record, s.replcut);
            put(record, static_cast<std::int32_t>(s.fallback_state));
            put(record, static_cast<std::int32_t>(s.num_trans));
            for (int t = 0; t < s.num_trans; ++t) {
                put(record, s.trans[t].ch);
                put(record, static_cast<std::int32_t>(s.trans[t].new_state));
            }
        }
    }
    put(archive, static_cast<std::uint64_t>(source.size()));
    put(archive, fingerprint(source));
    put(archive, static_cast<std::uint64_t>(record.size()));
    archive += record;
}

HyphenDict* CompiledHyphenation::find(const char* archive, std::size_t size, const std::string& source)
{
    const std::uint64_t wanted = fingerprint(source);
    Reader in{archive, archive + size};
    while (in.ok && in.at < in.end) {
        const auto sourceSize = in.get<std::uint64_t>();
        const auto sourceFingerprint = in.get<std::uint64_t>();
        const auto length = in.get<std::uint64_t>();
        if (!in.ok || length > static_cast<std::uint64_t>(in.end - in.at)) return nullptr;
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
