/*
 * Delivers the kept ranges and then the tail, moving through the source strictly forward. The
 * index range selects the section, at follows the source, and produced counts delivered bytes, so
 * callers' offsets ignore the gaps. open() resets all three along with the source and must precede
 * reading; seek() relies on this through seekByReading.
 */
#include "core/foundation/io/SplicedInputStream.h"

#include <algorithm>

SplicedInputStream::SplicedInputStream(std::unique_ptr<InputStream> source,
                                       std::vector<std::pair<std::uint64_t, std::uint64_t>> kept, std::uint64_t from)
    : source(std::move(source)), kept(std::move(kept)), from(from)
{
}

bool SplicedInputStream::open()
{
    range = 0;
    at = 0;
    produced = 0;
    return source != nullptr && source->open();
}

void SplicedInputStream::close()
{
    if (source != nullptr) {
        source->close();
    }
}

bool SplicedInputStream::failed() const
{
    return source != nullptr && source->failed();
}

std::uint64_t SplicedInputStream::keptBytes() const
{
    std::uint64_t bytes = 0;
    for (const auto& [start, length] : kept) {
        bytes += length;
    }
    return bytes;
}

bool SplicedInputStream::skipTo(std::uint64_t offset)
{
    constexpr std::size_t Step = 65536;
    while (at < offset) {
        const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(offset - at, Step));
        const std::size_t skipped = source->read(nullptr, step);
        at += skipped;
        // A short skip means the source has ended.
        if (skipped < step) {
            return false;
        }
    }
    return true;
}

std::size_t SplicedInputStream::read(char* buffer, std::size_t maxSize)
{
    if (source == nullptr) {
        return 0;
    }
    std::size_t done = 0;
    // With kept (0,10) and (50,5) and from 100, a read of 20 takes 10 bytes, skips 40, takes 5,
    // skips 45 and takes 5 from the tail.
    while (done < maxSize) {
        // The range being handed out, or everything from `from` on.
        const bool tail = range >= kept.size();
        const std::uint64_t start = tail ? from : kept[range].first;
        if (at < start && !skipTo(start)) {
            break;
        }
        std::size_t want = maxSize - done;
        if (!tail) {
            const std::uint64_t end = kept[range].first + kept[range].second;
            // This range is used up, or was empty; the next pass picks another range or the tail.
            if (at >= end) {
                ++range;
                continue;
            }
            want = static_cast<std::size_t>(std::min<std::uint64_t>(want, end - at));
        }
        // A null buffer must stay null, so that the source skips rather than writes.
        const std::size_t got = source->read(buffer != nullptr ? buffer + done : nullptr, want);
        at += got;
        done += got;
        if (got < want) {
            break;
        }
    }
    produced += done;
    return done;
}

void SplicedInputStream::seek(int offset, bool absoluteOffset)
{
    seekByReading(offset, absoluteOffset);
}
