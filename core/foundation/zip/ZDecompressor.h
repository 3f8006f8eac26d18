#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <zlib.h>

class InputStream;

// Inflates raw deflate data (no zlib or gzip wrapper) read from a stream in
// large pieces, straight into the caller's buffer: what zlib has not handed
// out yet stays in its own state until the next call. When the deflate data
// ends, the unused input is given back to the stream, so it is left right
// after the compressed data.
class ZDecompressor {
public:
    static constexpr std::size_t InputChunk = 64 * 1024;
    static constexpr std::uint64_t NoLimit = ~std::uint64_t{0};

    // compressedLimit: how many bytes of compressed input may be read.
    explicit ZDecompressor(std::uint64_t compressedLimit);
    ~ZDecompressor();
    ZDecompressor(const ZDecompressor&) = delete;
    ZDecompressor& operator=(const ZDecompressor&) = delete;

    // Up to maxSize inflated bytes into buffer (skipped when null). A short count
    // means the data ended; failed() tells whether it ended damaged.
    std::size_t decompress(InputStream& stream, char* buffer, std::size_t maxSize);

    bool finished() const { return myStreamEnded; }
    // True after a zlib error, or when the input ran out before the deflate data
    // ended; errorMessage() says which.
    bool failed() const { return !myError.empty(); }
    const std::string& errorMessage() const { return myError; }

private:
    // Reads the next piece of compressed input; false (with the error set)
    // when none is left.
    bool refill(InputStream& stream);

    z_stream myZStream{};
    bool myZStreamReady = false;
    std::uint64_t myAvailableSize;
    bool myStreamEnded = false;
    std::string myError;
    // Neither buffer is zero-filled: every byte is written before it is read.
    std::unique_ptr<char[]> myInBuffer;
    // What skipped output is inflated into; made on the first skip.
    std::unique_ptr<char[]> mySkipBuffer;
};
