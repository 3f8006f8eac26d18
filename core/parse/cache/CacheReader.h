#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Reads what CacheWriter wrote; any read past the end, or a count that the
// bytes left cannot hold, fails every later read.
class CacheReader {
public:
    CacheReader(const char* data, std::size_t size) : data(data), size(size) {}

    bool u32(std::uint32_t& value);
    bool i32(int& value);
    bool i64(long long& value);
    bool f64(double& value);
    bool text(std::string& value);
    // A count of records of at least recordSize bytes each.
    bool count(std::uint32_t& value, std::size_t recordSize);
    bool atEnd() const { return ok && position == size; }

    // The little-endian number in the four bytes at bytes.
    static std::uint32_t u32At(const char* bytes);

private:
    bool take(std::size_t length);

    const char* data;
    std::size_t size;
    std::size_t position = 0;
    bool ok = true;
};
