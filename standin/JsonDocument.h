#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct cJSON;

namespace standin {

// Parsed JSON from outside, refused before parsing when it is not UTF-8 or
// nests deeper than a request ever needs.
class JsonDocument {
public:
    static constexpr int MaxDepth = 32;

    explicit JsonDocument(const std::string& text);
    ~JsonDocument();
    JsonDocument(const JsonDocument&) = delete;
    JsonDocument& operator=(const JsonDocument&) = delete;

    bool ok() const { return root != nullptr; }
    const std::string& error() const { return problem; }
    const cJSON* get() const { return root; }

    static bool isValidUtf8(const std::string& text);

    // Member access for request values. A text is a JSON string; an integer is
    // a JSON number without fraction or a decimal string (the clients write
    // both). Missing, null or of another kind: nothing.
    static const cJSON* member(const cJSON* object, const char* name);
    static std::optional<std::string> text(const cJSON* object, const char* name);
    static std::optional<std::int64_t> integer(const cJSON* value);
    static std::optional<std::int64_t> integer(const cJSON* object, const char* name);
    static std::optional<std::int64_t> parseInteger(const std::string& text);

private:
    cJSON* root = nullptr;
    std::string problem;
};

}  // namespace standin
