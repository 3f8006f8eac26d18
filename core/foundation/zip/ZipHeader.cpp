/*
 * Walks a zip archive record by record and finds where an entry's data ends. A scan calls
 * readHeaderFrom, reads the name itself, then calls skipEntry, which leaves the stream where the
 * next record is expected. Known sizes let the data be stepped over; otherwise stored data is
 * searched for its descriptor and deflated data is inflated. Both searches fill the sizes and CRC
 * into the header and leave the stream at the descriptor, not behind it.
 */
#include "core/foundation/zip/ZipHeader.h"

#include "core/foundation/io/InputStream.h"
#include "core/foundation/zip/ZDecompressor.h"
#include "core/foundation/zip/ZipEntryCache.h"

#include <algorithm>
#include <vector>

namespace {

// A stored entry whose sizes follow it: its data ends at the first descriptor
// whose compressed size equals the distance from the data start.
bool findStoredDataEnd(InputStream& stream, ZipHeader& header)
{
    constexpr std::size_t Chunk = 65536;
    constexpr std::size_t DescriptorSize = 16;
    const std::size_t dataStart = stream.offset();
    std::vector<unsigned char> window;
    std::size_t windowStart = dataStart;
    while (windowStart - dataStart <= ZipEntryCache::MaxEntrySize) {
        const std::size_t kept = window.size();
        window.resize(kept + Chunk);
        const std::size_t count = stream.read(reinterpret_cast<char*>(window.data() + kept), Chunk);
        window.resize(kept + count);
        for (std::size_t i = 0; i + DescriptorSize <= window.size(); ++i) {
            // A signature inside the data does not count by itself: with 10 bytes of data, the
            // descriptor starts at distance 10 and its size field must say 10 too.
            if (ZipHeader::littleLong(&window[i]) == ZipHeader::SignatureData &&
                ZipHeader::littleLong(&window[i + 8]) == windowStart + i - dataStart) {
                header.crc32 = ZipHeader::littleLong(&window[i + 4]);
                header.compressedSize = ZipHeader::littleLong(&window[i + 8]);
                header.uncompressedSize = header.compressedSize;
                stream.seek(static_cast<int>(windowStart + i), true);
                return true;
            }
        }
        if (count < Chunk) {
            return false;
        }
        // Keep a descriptor's worth of bytes that may straddle the chunk edge.
        const std::size_t drop = window.size() - (DescriptorSize - 1);
        // A full first window of 65536 bytes tests starts up to 65520. Its last 15 bytes stay, so
        // a descriptor starting at 65521 is tested once the next chunk follows it.
        window.erase(window.begin(), window.begin() + static_cast<std::ptrdiff_t>(drop));
        windowStart += drop;
    }
    return false;
}

// A deflated entry whose sizes follow it: inflate to find where its data ends.
bool findDeflatedDataEnd(InputStream& stream, ZipHeader& header)
{
    const std::size_t dataStart = stream.offset();
    ZDecompressor decompressor(ZDecompressor::NoLimit);
    constexpr std::size_t Step = 2048;
    std::uint64_t total = 0;
    for (;;) {
        const std::size_t count = decompressor.decompress(stream, nullptr, Step);
        total += count;
        // Bounds the work on data that inflates to a huge size; without a buffer the output is
        // only counted.
        if (total > ZipEntryCache::MaxEntrySize) {
            return false;
        }
        if (count < Step) {
            break;
        }
    }
    if (!decompressor.finished()) {
        return false;
    }
    const std::size_t dataEnd = stream.offset();
    header.uncompressedSize = static_cast<std::uint32_t>(total);
    // This relies on the decompressor leaving the stream right behind the last deflate byte.
    header.compressedSize = static_cast<std::uint32_t>(dataEnd - dataStart);
    // The descriptor's signature is optional; the CRC comes first either way.
    const std::uint32_t first = ZipHeader::readLong(stream);
    header.crc32 = first == ZipHeader::SignatureData ? ZipHeader::readLong(stream) : first;
    // The scan reads the descriptor next; without its signature it passes as three unknown words,
    // which the scan tolerates.
    stream.seek(static_cast<int>(dataEnd), true);
    return true;
}

} // namespace

std::uint32_t ZipHeader::readLong(InputStream& stream)
{
    // Zeroed because a short read leaves the rest untouched; readHeaderFrom notices the shortfall
    // by the stream's offset.
    unsigned char bytes[4] = {};
    stream.read(reinterpret_cast<char*>(bytes), sizeof bytes);
    return ZipHeader::littleLong(bytes);
}

std::uint16_t ZipHeader::readShort(InputStream& stream)
{
    unsigned char bytes[2] = {};
    stream.read(reinterpret_cast<char*>(bytes), sizeof bytes);
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

void ZipHeader::applyStoredSizeRule()
{
    // Sizes of 12 and 0 both become 0, so with the descriptor flag set skipEntry searches for the
    // end instead of trusting the 12.
    if (compressionMethod == MethodStored && compressedSize != uncompressedSize) {
        compressedSize = uncompressedSize;
    }
}

bool ZipHeader::readHeaderFrom(InputStream& stream)
{
    const std::size_t start = stream.offset();
    signature = readLong(stream);
    switch (signature) {
    case SignatureLocalFile:
        version = readShort(stream);
        flags = readShort(stream);
        compressionMethod = readShort(stream);
        modificationTime = readShort(stream);
        modificationDate = readShort(stream);
        crc32 = readLong(stream);
        compressedSize = readLong(stream);
        uncompressedSize = readLong(stream);
        nameLength = readShort(stream);
        extraLength = readShort(stream);
        applyStoredSizeRule();
        // 4 bytes of signature, five shorts, three longs and two shorts make 30; fewer mean the
        // archive ended inside the header.
        return stream.offset() - start == 30 && nameLength != 0;
    case SignatureData:
        crc32 = readLong(stream);
        compressedSize = readLong(stream);
        uncompressedSize = readLong(stream);
        return stream.offset() - start == 16;
    case SignatureCentralDirectory:
    case SignatureEndOfCentralDirectory:
        // The local entries are over.
        uncompressedSize = 0;
        return false;
    default:
        // A descriptor without its optional signature, or junk: go on 4 bytes further.
        return stream.offset() - start == 4;
    }
}

bool ZipHeader::skipEntry(InputStream& stream, ZipHeader& header)
{
    stream.seek(header.extraLength, false);
    // Writers that know the sizes may still set the descriptor flag.
    if ((header.flags & FlagDataDescriptor) == 0 ||
        (header.compressionMethod == MethodStored && header.compressedSize != 0)) {
        stream.seek(static_cast<int>(header.compressedSize), false);
        return true;
    }
    return header.compressionMethod == MethodStored ? findStoredDataEnd(stream, header)
                                                    : findDeflatedDataEnd(stream, header);
}

std::uint32_t ZipHeader::littleLong(const unsigned char* bytes)
{
    // The bytes 50 4b 03 04 give the halves 0x4b50 and 0x0403, joined to 0x04034b50.
    return static_cast<std::uint32_t>(littleShort(bytes)) | static_cast<std::uint32_t>(littleShort(bytes + 2)) << 16;
}

std::uint16_t ZipHeader::littleShort(const unsigned char* bytes)
{
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}
