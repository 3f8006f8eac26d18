#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Byte-string helpers. Number text is always read and written with a '.'
// decimal point, whatever locale the process or the calling thread uses.
class StringService {
public:
    static bool stringStartsWith(const std::string& text, const std::string& prefix);
    static bool stringEndsWith(const std::string& text, const std::string& suffix);
    // As text.find_last_of(set); a set of one byte is searched for as a byte,
    // not by a look into the set for every byte of the text.
    static std::size_t findLastOf(const std::string& text, const std::string& set);

    // The pieces between occurrences of the separator, in order; empty pieces
    // are dropped only when skipEmpty is set.
    static std::vector<std::string> split(const std::string& text, const std::string& separator,
                                          bool skipEmpty);
    static std::string join(const std::vector<std::string>& pieces, const std::string& separator);
    static void append(std::string& target, const std::vector<std::string>& pieces);

    static void appendNumber(std::string& target, std::uint32_t number);
    static std::string numberToString(std::uint32_t number);
    static std::string intToString(int number);
    // Six decimals, as "%f" writes them: 1.5 gives "1.500000".
    static std::string doubleToString(double number);
    // The default for an empty text, else the leading number (0 when there is none).
    static double stringToDouble(const std::string& text, double defaultValue);

    // The number when the whole text is an optional '-' and decimal digits and
    // fits an int; else the default.
    static int parseDecimal(const std::string& text, int defaultValue);
    // The number when the whole text is hexadecimal digits (no sign, no "0x")
    // and fits an int; else the default.
    static int parseHex(const std::string& text, int defaultValue);

    // The format with its first "%s" replaced by the argument.
    static std::string printf(const std::string& format, const std::string& argument);

    // Removes ASCII white-space bytes at both ends.
    static void stripWhiteSpaces(std::string& text);
    static std::string_view strippedOfWhiteSpaces(std::string_view text);
    static void asciiToLowerInline(std::string& text);
};
