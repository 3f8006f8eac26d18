#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace standin {

// Writes compact JSON text; numbers are exact 64-bit integers (cJSON would
// round large ids and positions through a double).
class JsonWriter {
public:
    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();
    JsonWriter& key(std::string_view name);
    JsonWriter& value(std::string_view text);
    JsonWriter& value(const char* text) { return value(std::string_view(text)); }
    JsonWriter& value(std::int64_t number);
    JsonWriter& value(int number) { return value(static_cast<std::int64_t>(number)); }
    JsonWriter& value(bool flag);
    JsonWriter& null();
    // Inserts ready JSON text as one value.
    JsonWriter& raw(const std::string& json);

    const std::string& text() const { return out; }

    static std::string quote(std::string_view text);
    // Write a value at the end of out, in place, for text written straight
    // (a sync reply writes hundreds of thousands of them).
    static void appendQuoted(std::string& out, std::string_view text);
    static void appendNumber(std::string& out, std::int64_t number);

private:
    void separate();

    std::string out;
    std::vector<bool> hasItem;  // per open container: a comma goes before the next item
    bool afterKey = false;
};

}  // namespace standin
