/*
 * Converts between raw bytes and integers one byte at a time, so the result depends neither on the
 * processor's byte order nor on alignment. Reads go through byteAt; callers must supply the two or
 * four bytes, as no length is checked.
 */
#include "core/parse/image/ByteService.h"

#include <cstdint>

namespace {

std::uint32_t byteAt(const char* data, int index)
{
    // Without the unsigned step, a byte such as 0xFF could widen to 0xFFFFFFFF and overwrite the
    // higher bytes in the OR.
    return static_cast<unsigned char>(data[index]);
}

} // namespace

int ByteService::readInt16BigEndian(const char* data)
{
    // Bytes 01 02 give 258 here and 513 in the little-endian read.
    return static_cast<int>(byteAt(data, 0) << 8 | byteAt(data, 1));
}

void ByteService::writeInt16BigEndian(char* data, unsigned short value)
{
    // The cast keeps the low eight bits: 0x1234 is stored as 12 34.
    data[0] = static_cast<char>(value >> 8);
    data[1] = static_cast<char>(value);
}

int ByteService::readInt16LittleEndian(const char* data)
{
    return static_cast<int>(byteAt(data, 0) | byteAt(data, 1) << 8);
}

void ByteService::writeInt16LittleEndian(char* data, unsigned short value)
{
    data[0] = static_cast<char>(value);
    data[1] = static_cast<char>(value >> 8);
}

int ByteService::readInt32BigEndian(const char* data)
{
    return static_cast<int>(byteAt(data, 0) << 24 | byteAt(data, 1) << 16 | byteAt(data, 2) << 8 |
                            byteAt(data, 3));
}

int ByteService::readInt32LittleEndian(const char* data)
{
    return static_cast<int>(byteAt(data, 0) | byteAt(data, 1) << 8 | byteAt(data, 2) << 16 |
                            byteAt(data, 3) << 24);
}

void ByteService::writeInt32LittleEndian(char* data, unsigned int value)
{
    data[0] = static_cast<char>(value);
    data[1] = static_cast<char>(value >> 8);
    data[2] = static_cast<char>(value >> 16);
    data[3] = static_cast<char>(value >> 24);
}
