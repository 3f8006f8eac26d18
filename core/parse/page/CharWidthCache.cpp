/*
 * Finds a character's width by choosing a store from its bytes: width() sends the common patterns
 * to the flat tables of their font size, which tableFor() finds or makes, and the rest to the hash
 * map in measureOther(). A miss in either store asks the host through measure() and keeps the
 * answer. Size tables last as long as the cache, so lastTable stays valid.
 */
#include "core/parse/page/CharWidthCache.h"

#include "core/parse/host/LocalService.h"

#include <functional>
#include <string>

CharWidthCache::SizeTable::SizeTable(int size) : fontSize(size)
{
    oneByte.fill(Unknown);
}

std::size_t CharWidthCache::OtherKeyHash::operator()(const OtherKey& key) const
{
    // Size takes the high 32 bits and the bytes the low; length is mixed into the top three. Keys
    // that still collide are told apart by operator==.
    const std::uint64_t packed = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(key.fontSize)) << 32) | key.bytes;
    return std::hash<std::uint64_t>()(packed ^ static_cast<std::uint64_t>(key.length) << 61);
}

CharWidthCache::CharWidthCache(LocalService* service) : localService(service) {}

CharWidthCache::~CharWidthCache() = default;

// length must be at least 1, since text[0] is read before any check.
int CharWidthCache::width(int fontSize, const char* text, int length)
{
    const unsigned char lead = static_cast<unsigned char>(text[0]);
    if (length == 1 && lead < OneByteCount) {
        SizeTable* table = tableFor(fontSize);
        if (table == nullptr) {
            return measureOther(fontSize, text, length);
        }
        int& cached = table->oneByte[lead];
        if (cached == Unknown) {
            cached = measure(fontSize, text, length);
        }
        return cached;
    }
    const unsigned char second = length >= 2 ? static_cast<unsigned char>(text[1]) : 0;
    const unsigned char third = length == 3 ? static_cast<unsigned char>(text[2]) : 0;
    const bool twoByte = length == 2 && lead >= 0xC0 && lead < 0xE0 && (second & 0xC0) == 0x80;
    const bool form = length == 3 && lead == 0xEF && (second & 0xC0) == 0x80 && (third & 0xC0) == 0x80;
    SizeTable* table = twoByte || form ? tableFor(fontSize) : nullptr;
    if (table == nullptr) {
        return measureOther(fontSize, text, length);
    }
    if (twoByte) {
        // The index is the code point: C3 A9 gives 3 * 64 + 41 = 233.
        return cachedIn(table->twoByte, static_cast<std::size_t>(((lead & 0x1F) << 6) | (second & 0x3F)), fontSize,
                        text, length);
    }
    // The index is the code point less 0xF000: EF BC A1 gives 60 * 64 + 33 = 3873, for U+FF21.
    return cachedIn(table->forms, static_cast<std::size_t>(((second & 0x3F) << 6) | (third & 0x3F)), fontSize, text,
                    length);
}

template <std::size_t Count>
int CharWidthCache::cachedIn(std::unique_ptr<std::array<int, Count>>& table, std::size_t index, int fontSize,
                             const char* text, int length)
{
    if (!table) {
        table = std::make_unique<std::array<int, Count>>();
        table->fill(Unknown);
    }
    int& cached = (*table)[index];
    if (cached == Unknown) {
        cached = measure(fontSize, text, length);
    }
    return cached;
}

CharWidthCache::SizeTable* CharWidthCache::tableFor(int fontSize)
{
    if (lastTable != nullptr && lastTable->fontSize == fontSize) {
        return lastTable;
    }
    for (const auto& table : tables) {
        if (table->fontSize == fontSize) {
            lastTable = table.get();
            return lastTable;
        }
    }
    // Null sends the caller to the hash map; sizes that already have a table keep it.
    if (tables.size() >= MaxSizeTables) {
        return nullptr;
    }
    // Growing the vector moves the pointers, not the tables, so lastTable survives it.
    tables.push_back(std::make_unique<SizeTable>(fontSize));
    lastTable = tables.back().get();
    return lastTable;
}

int CharWidthCache::measure(int fontSize, const char* text, int length)
{
    return localService->measureText(fontSize, std::string(text, static_cast<std::size_t>(length)));
}

int CharWidthCache::measureOther(int fontSize, const char* text, int length)
{
    OtherKey key{fontSize, length, 0};
    for (int i = 0; i < length; ++i) {
        // Four bytes fill the key exactly; a longer text would lose its first ones.
        key.bytes = (key.bytes << 8) | static_cast<unsigned char>(text[i]);
    }
    const auto found = others.find(key);
    if (found != others.end()) {
        return found->second;
    }
    if (others.size() >= MaxOtherEntries) {
        others.clear();
    }
    const int measured = measure(fontSize, text, length);
    others.emplace(key, measured);
    return measured;
}
