#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct _HyphenDict;

// Hyphenation dictionaries as libhyphen builds them, kept as bytes that give
// them back at once. libhyphen's own loader spends seconds on the German
// patterns (its hash table chains hundreds of thousands of states through a
// few thousand buckets), so the program's build runs it and keeps the result;
// the reader takes a kept dictionary only when its pattern file has exactly
// the bytes it was built from.
class CompiledHyphenation {
public:
    // Appends the dictionary libhyphen loaded from the pattern file's bytes.
    static void append(std::string& archive, const std::string& source, const _HyphenDict* dictionary);
    // The dictionary kept for these pattern file bytes, or null; free it with release().
    static _HyphenDict* find(const char* archive, std::size_t size, const std::string& source);
    static void release(_HyphenDict* dictionary);

private:
    static std::uint64_t fingerprint(const std::string& bytes);
};
