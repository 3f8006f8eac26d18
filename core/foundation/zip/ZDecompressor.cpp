#include "core/foundation/zip/ZDecompressor.h"

#include "core/foundation/io/InputStream.h"

#include <algorithm>
#include <climits>

namespace {

// Skipped output goes through a block of this size.
constexpr std::size_t SkipBlock = 32 * 1024;

} // namespace

ZDecompressor::ZDecompressor(std::uint64_t compressedLimit)
    : myAvailableSize(compressedLimit)
{
    // Negative window bits: raw deflate data, no zlib header or trailer.
    if (inflateInit2(&myZStream, -MAX_WBITS) == Z_OK) {
        myZStreamReady = true;
    } else {
        myError = "inflate initialisation failed";
    }
}

ZDecompressor::~ZDecompressor()
{
    if (myZStreamReady) {
        inflateEnd(&myZStream);
    }
}

bool ZDecompressor::refill(InputStream& stream)
{
    if (myAvailableSize == 0) {
        myError = "compressed data ends before the end of the deflate stream";
        return false;
    }
    if (!myInBuffer) {
        myInBuffer.reset(new char[InputChunk]);
    }
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(InputChunk, myAvailableSize));
    const std::size_t count = stream.read(myInBuffer.get(), wanted);
    myAvailableSize = count < wanted ? 0 : myAvailableSize - count;
    if (count == 0) {
        myError = "compressed data ends before the end of the deflate stream";
        return false;
    }
    myZStream.next_in = reinterpret_cast<Bytef*>(myInBuffer.get());
    myZStream.avail_in = static_cast<uInt>(count);
    return true;
}

std::size_t ZDecompressor::decompress(InputStream& stream, char* buffer, std::size_t maxSize)
{
    std::size_t produced = 0;
    while (produced < maxSize && !myStreamEnded && myError.empty()) {
        char* out = buffer;
        std::size_t room = maxSize - produced;
        if (buffer == nullptr) {
            if (!mySkipBuffer) {
                mySkipBuffer.reset(new char[SkipBlock]);
            }
            out = mySkipBuffer.get();
            room = std::min(room, SkipBlock);
        } else {
            out += produced;
        }
        room = std::min<std::size_t>(room, UINT_MAX);
        myZStream.next_out = reinterpret_cast<Bytef*>(out);
        myZStream.avail_out = static_cast<uInt>(room);
        // zlib may still hold output when its input is used up, so it is asked
        // first and given more input only when it cannot go on without.
        const int code = inflate(&myZStream, Z_SYNC_FLUSH);
        const std::size_t count = room - myZStream.avail_out;
        produced += count;
        if (code == Z_STREAM_END) {
            myStreamEnded = true;
            myAvailableSize = 0;
            // Give the bytes after the deflate data back to the stream.
            if (myZStream.avail_in > 0) {
                stream.seek(-static_cast<int>(myZStream.avail_in), false);
                myZStream.avail_in = 0;
            }
        } else if ((code == Z_BUF_ERROR || (code == Z_OK && count == 0)) && myZStream.avail_in == 0) {
            refill(stream);
        } else if (code != Z_OK) {
            myError = myZStream.msg != nullptr ? myZStream.msg : "inflate error " + std::to_string(code);
        }
    }
    return produced;
}
