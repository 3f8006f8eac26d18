#pragma once

#include <cstdint>

// What the character tables know of one character: its kind and its lower-
// and upper-case partners. Nothing reads the tables yet.
class UnicodeData {
public:
    enum SymbolType { LETTER_LOWERCASE, LETTER_UPPERCASE, LETTER_OTHER, OTHER };

    UnicodeData(SymbolType type, std::uint32_t lowerCase, std::uint32_t upperCase)
        : type(type), lowerCase(lowerCase), upperCase(upperCase)
    {
    }

    SymbolType type;
    std::uint32_t lowerCase;
    std::uint32_t upperCase;
};
