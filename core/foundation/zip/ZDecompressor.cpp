#include "core/foundation/zip/ZDecompressor.h"

#include "core/foundation/io/InputStream.h"

#include <algorithm>
#include <cstring>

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

std::size_t ZDecompressor::decompress(InputStream& stream, char* buffer, std::size_t maxSize)
{
    while (myOutput.size() - myOutputStart < maxSize && !myStreamEnded && myError.empty()) {
        if (myAvailableSize == 0) {
            myError = "compressed data ends before the end of the deflate stream";
            break;
        }
        // Handed-out bytes are dropped only before more are appended, so what
        // moves is less than one request.
        if (myOutputStart > 0) {
            myOutput.erase(myOutput.begin(), myOutput.begin() + static_cast<std::ptrdiff_t>(myOutputStart));
            myOutputStart = 0;
        }
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(InputChunk, myAvailableSize));
        const std::size_t count = stream.read(myInBuffer, wanted);
        myAvailableSize = count < wanted ? 0 : myAvailableSize - count;
        if (count > 0) {
            inflateChunk(stream, count);
        }
    }

    const std::size_t count = std::min(maxSize, myOutput.size() - myOutputStart);
    if (buffer != nullptr && count > 0) {
        std::memcpy(buffer, myOutput.data() + myOutputStart, count);
    }
    myOutputStart += count;
    if (myOutputStart == myOutput.size()) {
        myOutput.clear();
        myOutputStart = 0;
    }
    return count;
}

void ZDecompressor::inflateChunk(InputStream& stream, std::size_t chunkSize)
{
    myZStream.next_in = reinterpret_cast<Bytef*>(myInBuffer);
    myZStream.avail_in = static_cast<uInt>(chunkSize);
    // A full output block may leave output inside zlib even when the input is
    // used up, so go on until a block comes back with room to spare.
    do {
        std::size_t produced = myOutput.size();
        myOutput.resize(produced + OutputBlock);
        myZStream.next_out = reinterpret_cast<Bytef*>(myOutput.data() + produced);
        myZStream.avail_out = static_cast<uInt>(OutputBlock);
        const int code = inflate(&myZStream, Z_SYNC_FLUSH);
        produced += OutputBlock - myZStream.avail_out;
        myOutput.resize(produced);
        if (code == Z_STREAM_END) {
            myStreamEnded = true;
            myAvailableSize = 0;
            // Give the bytes after the deflate data back to the stream.
            if (myZStream.avail_in > 0) {
                stream.seek(-static_cast<int>(myZStream.avail_in), false);
            }
            return;
        }
        if (code == Z_BUF_ERROR) {
            return;
        }
        if (code != Z_OK) {
            myError = myZStream.msg != nullptr ? myZStream.msg : "inflate error " + std::to_string(code);
            return;
        }
    } while (myZStream.avail_in > 0 || myZStream.avail_out == 0);
}
