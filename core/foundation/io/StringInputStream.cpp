/*
 * Serves the caller's memory as a stream by moving a position over it; opening only rewinds and
 * cannot fail.
 */
#include "core/foundation/io/StringInputStream.h"

#include <algorithm>
#include <cstring>

StringInputStream::StringInputStream(const char* data, unsigned long size) : data(data), size(size) {}

bool StringInputStream::open()
{
    position = 0;
    return true;
}

void StringInputStream::close() {}

std::size_t StringInputStream::read(char* buffer, std::size_t maxSize)
{
    // The position never exceeds size, so the subtraction cannot wrap, and at the end the count is
    // 0.
    const std::size_t count = std::min(size - position, maxSize);
    // With nothing to copy, memcpy is not called, so a null data pointer with size 0 does no harm.
    if (buffer != nullptr && count > 0) {
        std::memcpy(buffer, data + position, count);
    }
    position += count;
    return count;
}

void StringInputStream::seek(int offset, bool absoluteOffset)
{
    // Wide arithmetic, so a relative seek far past either end cannot overflow.
    long long target = absoluteOffset ? offset : static_cast<long long>(position) + offset;
    target = std::clamp(target, 0LL, static_cast<long long>(size));
    position = static_cast<std::size_t>(target);
}

std::size_t StringInputStream::offset() const
{
    return position;
}

std::size_t StringInputStream::sizeOfOpened()
{
    return size;
}
