/*
 * Searches, splits, joins, trims and converts byte strings, keeping no state but one numeric
 * locale made on first use. Reading integers is strict: parseDecimal and parseHex check the form
 * of the text, then parseWhole demands that every byte be used and the value fit an int, else the
 * caller's default comes back. Reading a double is lenient and goes through the private locale,
 * while numbers are written with std::to_chars, which ignores locales.
 */
#include "core/foundation/text/StringService.h"

#include "core/foundation/text/NumService.h"

#include <charconv>
#include <climits>
#include <cstdlib>
#include <locale.h>

namespace {

// The range from '\t' to '\r' takes in line feed, vertical tab and form feed too. Bytes of
// multi-byte UTF-8 characters never match, so trimming can't cut one in half.
bool isAsciiWhiteSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool isDecimalDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A private "C" locale for reading numbers: the process's global locale is
// shared with the application and other threads, so it is never switched.
locale_t numericCLocale()
{
    // The static is initialised once, even when several threads arrive together, and the locale
    // then stays for the life of the process.
    static const locale_t locale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

int parseWhole(const std::string& text, int base, int defaultValue)
{
    int value = 0;
    const char* end = text.data() + text.size();
    const std::from_chars_result result = std::from_chars(text.data(), end, value, base);
    // Overflow sets ec and unread bytes leave ptr short of end, so both "99999999999" and "12x" in
    // base 10 give the default.
    return result.ec == std::errc() && result.ptr == end ? value : defaultValue;
}

} // namespace

bool StringService::stringStartsWith(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool StringService::stringEndsWith(const std::string& text, const std::string& suffix)
{
    // The size test must come first: with a suffix longer than the text the subtraction would wrap
    // round and compare would throw.
    return text.size() >= suffix.size()
           && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::size_t StringService::findLastOf(const std::string& text, const std::string& set)
{
    return set.size() == 1 ? text.rfind(set[0]) : text.find_last_of(set);
}

std::vector<std::string> StringService::split(const std::string& text, const std::string& separator,
                                              bool skipEmpty)
{
    std::vector<std::string> pieces;
    if (separator.empty()) {
        // Nothing to split at: the whole text is the one piece.
        if (!(skipEmpty && text.empty())) {
            pieces.push_back(text);
        }
        return pieces;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t found = text.find(separator, start);
        // The last piece runs to the end of the text, so a separator there still yields an empty
        // piece: "a,,b," split at "," gives "a", "", "b", "", or just "a" and "b" with skipEmpty.
        const std::size_t end = found == std::string::npos ? text.size() : found;
        if (!(skipEmpty && end == start)) {
            pieces.emplace_back(text, start, end - start);
        }
        if (found == std::string::npos) {
            return pieces;
        }
        start = found + separator.size();
    }
}

std::string StringService::join(const std::vector<std::string>& pieces, const std::string& separator)
{
    std::string result;
    if (pieces.empty()) {
        return result;
    }
    // The count is unsigned, so the early return for no pieces is what keeps this subtraction from
    // wrapping to a huge reserve.
    std::size_t total = separator.size() * (pieces.size() - 1);
    for (const std::string& piece : pieces) {
        total += piece.size();
    }
    result.reserve(total);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) {
            result += separator;
        }
        result += pieces[i];
    }
    return result;
}

void StringService::append(std::string& target, const std::vector<std::string>& pieces)
{
    std::size_t total = target.size();
    for (const std::string& piece : pieces) {
        total += piece.size();
    }
    target.reserve(total);
    for (const std::string& piece : pieces) {
        target += piece;
    }
}

void StringService::appendNumber(std::string& target, std::uint32_t number)
{
    // A 32-bit value has at most ten digits (4294967295), so to_chars can't run out of room here.
    char buffer[16];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, number);
    target.append(buffer, result.ptr);
}

std::string StringService::numberToString(std::uint32_t number)
{
    std::string text;
    appendNumber(text, number);
    return text;
}

std::string StringService::intToString(int number)
{
    return NumService::intToString(number);
}

std::string StringService::doubleToString(double number)
{
    // The largest double needs 309 integer digits; with sign, point and six
    // decimals this fits comfortably.
    char buffer[384];
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed, 6);
    return std::string(buffer, result.ptr);
}

double StringService::stringToDouble(const std::string& text, double defaultValue)
{
    if (text.empty()) {
        return defaultValue;
    }
    // strtod_l skips leading white space and stops at the first byte it can't use, so " 2.5px"
    // gives 2.5 and trailing text does not bring the default.
    return strtod_l(text.c_str(), nullptr, numericCLocale());
}

int StringService::parseDecimal(const std::string& text, int defaultValue)
{
    if (text.empty()) {
        return defaultValue;
    }
    const std::size_t firstDigit = text[0] == '-' ? 1 : 0;
    if (firstDigit == text.size()) {
        return defaultValue;
    }
    for (std::size_t i = firstDigit; i < text.size(); ++i) {
        if (!isDecimalDigit(text[i])) {
            return defaultValue;
        }
    }
    return parseWhole(text, 10, defaultValue);
}

int StringService::parseHex(const std::string& text, int defaultValue)
{
    // from_chars accepts a leading '-' for a signed result; a sign is not hexadecimal.
    if (text.empty() || text[0] == '-') {
        return defaultValue;
    }
    return parseWhole(text, 16, defaultValue);
}

std::string StringService::printf(const std::string& format, const std::string& argument)
{
    const std::size_t at = format.find("%s");
    if (at == std::string::npos) {
        return format;
    }
    std::string result;
    result.reserve(format.size() - 2 + argument.size());
    result.append(format, 0, at);
    result += argument;
    // The rest is copied as it stands, so a later "%s", or one inside the argument, is not
    // replaced: "%s/%s" with "a" gives "a/%s".
    result.append(format, at + 2, std::string::npos);
    return result;
}

void StringService::stripWhiteSpaces(std::string& text)
{
    const std::string_view kept = strippedOfWhiteSpaces(text);
    // The view points into text's own buffer, so the pointer difference is the number of leading
    // bytes to drop.
    const std::size_t start = static_cast<std::size_t>(kept.data() - text.data());
    // The tail goes first, while start still counts from the old beginning. For "  ab " start and
    // the kept size are both 2: the bytes from 4 on go, then the first two.
    text.erase(start + kept.size());
    text.erase(0, start);
}

std::string_view StringService::strippedOfWhiteSpaces(std::string_view text)
{
    std::size_t end = text.size();
    while (end > 0 && isAsciiWhiteSpace(text[end - 1])) {
        --end;
    }
    std::size_t start = 0;
    // The bound at end matters for text that is all white space: end is already 0, so start stays
    // 0 and the view is empty.
    while (start < end && isAsciiWhiteSpace(text[start])) {
        ++start;
    }
    return text.substr(start, end - start);
}

void StringService::asciiToLowerInline(std::string& text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            // Only A to Z change, so UTF-8 bytes above 127 and the length of the text stay as they
            // were.
            c = static_cast<char>(c + ('a' - 'A'));
        }
    }
}
