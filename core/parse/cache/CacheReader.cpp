/*
 * Decodes in sequence the fields CacheWriter appends, from bytes it does not own and that must
 * outlive it. The typed reads advance through take(), whose first failure clears ok and fails
 * those that follow. Fields carry no type mark, so they must be asked for in the order written.
 */
#include "core/parse/cache/CacheReader.h"

#include "core/parse/image/ByteService.h"

#include <cstring>

bool CacheReader::u32(std::uint32_t& value)
{
    if (!take(4)) {
        return false;
    }
    value = u32At(data + position - 4);
    return true;
}

bool CacheReader::i32(int& value)
{
    std::uint32_t bits = 0;
    if (!u32(bits)) {
        return false;
    }
    value = static_cast<int>(bits);
    return true;
}

bool CacheReader::i64(long long& value)
{
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    if (!u32(low) || !u32(high)) {
        return false;
    }
    // The low word comes first: low 2 and high 1 give 4294967298.
    value = static_cast<long long>(static_cast<std::uint64_t>(high) << 32 | low);
    return true;
}

bool CacheReader::f64(double& value)
{
    long long bits = 0;
    if (!i64(bits)) {
        return false;
    }
    std::memcpy(&value, &bits, sizeof value);
    return true;
}

bool CacheReader::text(std::string& value)
{
    std::uint32_t length = 0;
    if (!u32(length) || !take(length)) {
        return false;
    }
    value.assign(data + position - length, length);
    return true;
}

bool CacheReader::count(std::uint32_t& value, std::size_t recordSize)
{
    if (!u32(value)) {
        return false;
    }
    // Dividing avoids an overflowing product: with 20 bytes left and 8-byte records, 2 passes and
    // 3 fails. recordSize must not be zero.
    if (value > (size - position) / recordSize) {
        ok = false;
    }
    return ok;
}

bool CacheReader::take(std::size_t length)
{
    if (!ok || length > size - position) {
        ok = false;
        return false;
    }
    position += length;
    return true;
}

std::uint32_t CacheReader::u32At(const char* bytes)
{
    return static_cast<std::uint32_t>(ByteService::readInt32LittleEndian(bytes));
}
