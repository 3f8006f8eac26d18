#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Builds the bytes of a cache file: little-endian numbers, length-prefixed
// texts and the stamp of a file. CacheReader reads them back.
class CacheWriter {
public:
    void u32(std::uint32_t value);
    void i32(int value) { u32(static_cast<std::uint32_t>(value)); }
    void i64(long long value);
    void f64(double value);
    void f32(float value);
    void text(const std::string& value);
    void count(std::size_t value) { u32(static_cast<std::uint32_t>(value)); }
    // The size, time and identity of the file at path: another write of it
    // makes another stamp. False, writing nothing, when it cannot be read.
    bool stamp(const std::string& path);
    // The path and the stamp of a file, the key of what a cache file keeps of
    // it; no bytes when the file cannot be read.
    static CacheWriter fileKey(const std::string& path);

    // CRC-32 of the bytes, for a cache file to check what it reads back.
    static std::uint32_t checksum(const char* data, std::size_t size);

    std::string bytes;
};
