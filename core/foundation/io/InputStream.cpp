/*
 * Builds seek() for forward-only streams from their own open(), offset() and read().
 */
#include "core/foundation/io/InputStream.h"

#include <algorithm>

void InputStream::seekByReading(int offset, bool absoluteOffset)
{
    const long long current = static_cast<long long>(this->offset());
    const long long target = std::max(0LL, absoluteOffset ? offset : current + offset);
    // After a reopen, offset() is asked again below, since the distance now counts from the start.
    if (target < current && !open()) {
        return;
    }
    constexpr std::size_t Step = 65536;
    for (long long left = target - static_cast<long long>(this->offset()); left > 0;) {
        const std::size_t step = static_cast<std::size_t>(std::min<long long>(left, Step));
        const std::size_t skipped = read(nullptr, step);
        // The data ended before the target; the stream stays there.
        if (skipped == 0) {
            return;
        }
        left -= static_cast<long long>(skipped);
    }
}
