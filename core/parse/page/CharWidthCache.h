#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class LocalService;

// Widths of single characters that the host measures, remembered for one parse
// pass: a character is measured once per font size instead of once per
// occurrence. The host's widths depend only on font size and text during a
// pass, so the pagination is the same as with a call per character.
//
// One-byte characters, well-formed two-byte characters and the three-byte
// ones from U+F000 on (the Arabic presentation forms each Arabic letter is
// measured in, and the half- and full-width forms) of the few font sizes a
// book uses are looked up in flat tables; everything else (other three-byte
// and four-byte characters, malformed sequences, further sizes) in a hash map
// that is emptied when it grows too large, so a hostile book cannot make the
// cache unbounded.
class CharWidthCache {
public:
    explicit CharWidthCache(LocalService* localService);
    ~CharWidthCache();
    CharWidthCache(const CharWidthCache&) = delete;
    CharWidthCache& operator=(const CharWidthCache&) = delete;

    // Width of the character of length bytes (1 to 4) at text, as the host
    // measures it at this font size.
    int width(int fontSize, const char* text, int length);

private:
    static constexpr int OneByteCount = 0xC0;      // lead bytes below 0xC0 are one-byte characters
    static constexpr int TwoByteCount = 0x800;     // code points of two-byte characters
    static constexpr int FormsCount = 0x1000;      // code points U+F000 to U+FFFF
    static constexpr std::size_t MaxSizeTables = 8;
    static constexpr std::size_t MaxOtherEntries = 1 << 16;
    static constexpr int Unknown = -1;

    // A character's bytes in order, with its length and font size.
    struct OtherKey {
        int fontSize;
        int length;
        std::uint32_t bytes;

        bool operator==(const OtherKey& other) const
        {
            return fontSize == other.fontSize && length == other.length && bytes == other.bytes;
        }
    };
    struct OtherKeyHash {
        std::size_t operator()(const OtherKey& key) const;
    };

    struct SizeTable {
        explicit SizeTable(int fontSize);

        int fontSize;
        std::array<int, OneByteCount> oneByte;
        // Made on the first character of their kind: most books never need them.
        std::unique_ptr<std::array<int, TwoByteCount>> twoByte;
        std::unique_ptr<std::array<int, FormsCount>> forms;
    };

    SizeTable* tableFor(int fontSize);
    // The cached width in table (made on first use) at index, measured when unknown.
    template <std::size_t Count>
    int cachedIn(std::unique_ptr<std::array<int, Count>>& table, std::size_t index, int fontSize, const char* text,
                 int length);
    int measure(int fontSize, const char* text, int length);
    int measureOther(int fontSize, const char* text, int length);

    LocalService* localService;
    std::vector<std::unique_ptr<SizeTable>> tables;
    SizeTable* lastTable = nullptr;
    std::unordered_map<OtherKey, int, OtherKeyHash> others;
};
