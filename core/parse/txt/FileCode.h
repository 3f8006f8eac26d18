#pragma once

#include <string>

// Guesses the character encoding of a text file from its byte-order mark or
// from a UTF-8 test of its first five lines.
class FileCode {
public:
    // "None" (cannot be opened), "UTF16BE", "UTF16" (little-endian), "UTF-8"
    // or "ANSI" (any other bytes). Plain ASCII and an empty file are "UTF-8".
    static std::string checkFileCode(const std::string& path);

    // Whether the bytes up to the first zero byte or line feed are UTF-8 of at
    // most three bytes per character. Overlong forms and surrogates pass; a
    // four-byte character fails.
    static bool isUtf8(const char* text);
};
