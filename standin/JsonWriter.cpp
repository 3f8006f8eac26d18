/*
 * Builds compact JSON by appending to one string. Before writing, keys, values and opening
 * brackets go through separate(), which places commas from a stack of flags, one per open
 * container, and the afterKey flag. The caller keeps begin and end calls paired and gives each key
 * one value.
 */
#include "standin/JsonWriter.h"

#include <charconv>
#include <cstdio>

namespace standin {

void JsonWriter::separate() {
    // The comma of a pair was settled when its key was written, so the value after a key takes
    // none. At top level the stack is empty and nothing is added.
    if (afterKey) {
        afterKey = false;
        return;
    }
    if (!hasItem.empty()) {
        if (hasItem.back()) out += ',';
        hasItem.back() = true;
    }
}

JsonWriter& JsonWriter::beginObject() {
    separate();
    out += '{';
    hasItem.push_back(false);
    return *this;
}

JsonWriter& JsonWriter::endObject() {
    out += '}';
    hasItem.pop_back();
    return *this;
}

JsonWriter& JsonWriter::beginArray() {
    separate();
    out += '[';
    hasItem.push_back(false);
    return *this;
}

JsonWriter& JsonWriter::endArray() {
    out += ']';
    hasItem.pop_back();
    return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
    separate();
    appendQuoted(out, name);
    out += ':';
    afterKey = true;
    return *this;
}

JsonWriter& JsonWriter::value(std::string_view text) {
    separate();
    appendQuoted(out, text);
    return *this;
}

JsonWriter& JsonWriter::value(std::int64_t number) {
    separate();
    appendNumber(out, number);
    return *this;
}

JsonWriter& JsonWriter::value(bool flag) {
    separate();
    out += flag ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::null() {
    separate();
    out += "null";
    return *this;
}

JsonWriter& JsonWriter::raw(const std::string& json) {
    separate();
    out += json;
    return *this;
}

std::string JsonWriter::quote(std::string_view text) {
    std::string quoted;
    appendQuoted(quoted, text);
    return quoted;
}

void JsonWriter::appendNumber(std::string& out, std::int64_t number) {
    // The longest 64-bit number, -9223372036854775808, takes 20 characters, so the buffer is large
    // enough.
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, number);
    out.append(digits, std::size_t(written.ptr - digits));
}

void JsonWriter::appendQuoted(std::string& out, std::string_view text) {
    out += '"';
    std::size_t plain = 0;  // the start of the run of bytes written as they are
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Bytes from 0x80 up pass unchanged, which keeps UTF-8 sequences whole; as signed char
        // they would compare below 0x20.
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        // For a"b the quote at index 1 first flushes a, then plain becomes 2 and the last append
        // writes b.
        out.append(text.data() + plain, i - plain);
        plain = i + 1;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        }
        }
    }
    out.append(text.data() + plain, text.size() - plain);
    out += '"';
}

}  // namespace standin
