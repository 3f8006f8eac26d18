#include "standin/JsonWriter.h"

#include <cstdio>

namespace standin {

void JsonWriter::separate() {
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

JsonWriter& JsonWriter::key(const std::string& name) {
    separate();
    out += quote(name);
    out += ':';
    afterKey = true;
    return *this;
}

JsonWriter& JsonWriter::value(const std::string& text) {
    separate();
    out += quote(text);
    return *this;
}

JsonWriter& JsonWriter::value(const char* text) { return value(std::string(text)); }

JsonWriter& JsonWriter::value(std::int64_t number) {
    separate();
    out += std::to_string(number);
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

std::string JsonWriter::quote(const std::string& text) {
    std::string quoted = "\"";
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': quoted += "\\\""; break;
        case '\\': quoted += "\\\\"; break;
        case '\b': quoted += "\\b"; break;
        case '\f': quoted += "\\f"; break;
        case '\n': quoted += "\\n"; break;
        case '\r': quoted += "\\r"; break;
        case '\t': quoted += "\\t"; break;
        default:
            if (c < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", c);
                quoted += escape;
            } else {
                quoted += ch;
            }
        }
    }
    quoted += '"';
    return quoted;
}

}  // namespace standin
