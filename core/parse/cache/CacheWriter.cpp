/*
 * Appends fixed-width fields to one growing byte string, with the wider numbers built from u32()
 * so that the byte order is settled in one place. fileKey() joins a path with the file's stamp,
 * and the caches put that key before their own data.
 */
#include "core/parse/cache/CacheWriter.h"

#include "core/parse/image/ByteService.h"

#include <sys/stat.h>
#include <zlib.h>

#include <cstring>

void CacheWriter::u32(std::uint32_t value)
{
    char little[4];
    ByteService::writeInt32LittleEndian(little, value);
    bytes.append(little, sizeof little);
}

void CacheWriter::i64(long long value)
{
    // Unsigned bits keep a negative value's pattern through the split; the low half goes first, as
    // CacheReader::i64 expects.
    const auto bits = static_cast<std::uint64_t>(value);
    u32(static_cast<std::uint32_t>(bits));
    u32(static_cast<std::uint32_t>(bits >> 32));
}

void CacheWriter::f64(double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    i64(static_cast<long long>(bits));
}

void CacheWriter::f32(float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    u32(bits);
}

void CacheWriter::text(const std::string& value)
{
    u32(static_cast<std::uint32_t>(value.size()));
    bytes += value;
}

bool CacheWriter::stamp(const std::string& path)
{
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) {
        return false;
    }
    i64(static_cast<long long>(info.st_size));
    i64(static_cast<long long>(info.st_mtim.tv_sec));
    i64(static_cast<long long>(info.st_mtim.tv_nsec));
    i64(static_cast<long long>(info.st_ino));
    return true;
}

CacheWriter CacheWriter::fileKey(const std::string& path)
{
    CacheWriter key;
    key.text(path);
    if (!key.stamp(path)) {
        // The path is already in the buffer here; clearing it makes empty bytes the sign of no
        // key, which callers test.
        key.bytes.clear();
    }
    return key;
}

std::uint32_t CacheWriter::checksum(const char* data, std::size_t size)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    while (size > 0) {
        // zlib takes a uInt length, so large input goes in pieces of at most 1 GiB, each
        // continuing the previous crc.
        const uInt piece = size > 0x40000000u ? 0x40000000u : static_cast<uInt>(size);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data), piece);
        data += piece;
        size -= piece;
    }
    return static_cast<std::uint32_t>(crc);
}
