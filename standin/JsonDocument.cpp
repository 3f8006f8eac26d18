/*
 * Turns a request body into a cJSON tree and reads typed values from it. The constructor checks
 * encoding, then nesting, then parses, and stops at the first failure with its reason in problem.
 * The static readers answer null or nullopt for a missing member and a wrong kind alike, so
 * lookups can be chained without checks between them. Pointers from member() point into the tree
 * and end with the document.
 */
#include "standin/JsonDocument.h"

#include <cjson/cJSON.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace standin {

namespace {

// Counts open brackets outside strings without checking that they match. With a limit of 2,
// "[[1]]" passes and "[[[1]]]" fails at its third bracket.
bool depthWithin(const std::string& text, int limit) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skips the escaped character, so an escaped quote does not end the string.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > limit) return false;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return true;
}

}  // namespace

JsonDocument::JsonDocument(const std::string& text) {
    if (!isValidUtf8(text)) {
        problem = "body is not UTF-8";
        return;
    }
    if (!depthWithin(text, MaxDepth)) {
        problem = "JSON nests too deep";
        return;
    }
    // The parser calls itself for each level, which is why the depth is bounded before this.
    root = cJSON_ParseWithLength(text.data(), text.size());
    if (!root) problem = "body is not JSON";
}

JsonDocument::~JsonDocument() { cJSON_Delete(root); }

bool JsonDocument::isValidUtf8(const std::string& text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = s[i];
        int extra = 0;
        std::uint32_t code = 0;
        if (c < 0x80) { ++i; continue; }
        // 0xc0 and 0xc1 could only start overlong forms, and bytes from 0xf5 lie beyond Unicode.
        // Two-byte codes thus need no range check below.
        if (c >= 0xc2 && c <= 0xdf) { extra = 1; code = c & 0x1f; }
        else if (c >= 0xe0 && c <= 0xef) { extra = 2; code = c & 0x0f; }
        else if (c >= 0xf0 && c <= 0xf4) { extra = 3; code = c & 0x07; }
        else return false;
        // Refuses a sequence cut off by the end of the text before its bytes are read.
        if (i + static_cast<std::size_t>(extra) >= n) return false;
        for (int k = 1; k <= extra; ++k) {
            if ((s[i + k] & 0xc0) != 0x80) return false;
            code = (code << 6) | (s[i + k] & 0x3f);
        }
        // Refuses overlong forms, surrogates and codes past 0x10ffff: e0 80 af would decode to
        // 0x2f, which belongs in one byte.
        if ((extra == 2 && code < 0x800) || (extra == 3 && (code < 0x10000 || code > 0x10ffff))
            || (code >= 0xd800 && code <= 0xdfff))
            return false;
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

// Names match by case, and the first of several equal names wins.
const cJSON* JsonDocument::member(const cJSON* object, const char* name) {
    if (!object || !cJSON_IsObject(object)) return nullptr;
    return cJSON_GetObjectItemCaseSensitive(object, name);
}

std::optional<std::string> JsonDocument::text(const cJSON* object, const char* name) {
    const cJSON* value = member(object, name);
    if (!value || !cJSON_IsString(value) || !value->valuestring) return std::nullopt;
    return std::string(value->valuestring);
}

std::optional<std::int64_t> JsonDocument::parseInteger(const std::string& text) {
    // The longest valid value, "-9223372036854775808", has 20 characters.
    if (text.empty() || text.size() > 20) return std::nullopt;
    std::size_t i = text[0] == '-' ? 1 : 0;
    if (i == text.size()) return std::nullopt;
    // strtoll() alone would accept leading spaces, a plus sign or trailing text.
    for (std::size_t k = i; k < text.size(); ++k)
        if (text[k] < '0' || text[k] > '9') return std::nullopt;
    // strtoll() sets errno on overflow but never clears it, so an old ERANGE would look like a new
    // one. "9223372036854775808" is caught this way.
    errno = 0;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (errno == ERANGE) return std::nullopt;
    return value;
}

// Accepts 12 and "12" alike, but not 1.5.
std::optional<std::int64_t> JsonDocument::integer(const cJSON* value) {
    if (!value) return std::nullopt;
    if (cJSON_IsString(value) && value->valuestring) return parseInteger(value->valuestring);
    if (cJSON_IsNumber(value)) {
        // Reads the double because cJSON's valueint is a plain int and clips larger numbers such
        // as 3000000000.
        const double number = value->valuedouble;
        // Beyond 2^53 a double no longer holds every integer.
        if (std::floor(number) != number || std::fabs(number) > 9007199254740992.0) return std::nullopt;
        return static_cast<std::int64_t>(number);
    }
    return std::nullopt;
}

std::optional<std::int64_t> JsonDocument::integer(const cJSON* object, const char* name) {
    return integer(member(object, name));
}

}  // namespace standin
