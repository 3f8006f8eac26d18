#pragma once

#include <cstdint>
#include <string>

// A small cache file beside a book's parse cache, read and written whole: a
// 12-byte header (four magic bytes, the format version, the CRC-32 of the
// rest) and the body. It is outside input: read() gives the body only when
// the file is a regular file of at most maxSize bytes whose header holds.
class CacheFile {
public:
    // magic: four bytes.
    CacheFile(std::string path, const char* magic, std::uint32_t version, std::uint64_t maxSize);

    // The body; false when the file is missing, too large, damaged, or of
    // another kind or version.
    bool read(std::string& body) const;
    // Replaces the file with this body at once (written aside, then renamed);
    // false, leaving no file, when it cannot be written.
    bool write(const std::string& body) const;
    // Removes the file.
    void remove() const;

    const std::string& filePath() const { return path; }

private:
    std::string path;
    const char* magic;
    std::uint32_t version;
    std::uint64_t maxSize;
};
