#pragma once

#include "core/foundation/io/InputStream.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// Some ranges of another stream's bytes followed by all of its bytes from one
// offset on: a document read with parts of its beginning left out. The bytes
// left out are still read from the other stream (a compressed entry can only
// be inflated in order), but nobody parses them.
class SplicedInputStream : public InputStream {
public:
    // kept: (offset, length) ranges of source, in order, not overlapping,
    // all ending at or before from.
    SplicedInputStream(std::unique_ptr<InputStream> source, std::vector<std::pair<std::uint64_t, std::uint64_t>> kept,
                       std::uint64_t from);

    bool open() override;
    void close() override;
    std::size_t read(char* buffer, std::size_t maxSize) override;
    // Forward only, by reading; a target behind reopens the stream.
    void seek(int offset, bool absoluteOffset) override;
    std::size_t offset() const override { return produced; }
    // The length of the kept ranges; what comes after from is not known in
    // advance.
    std::size_t sizeOfOpened() override { return 0; }
    bool failed() const override;
    // Bytes of the kept ranges: where the bytes from `from` begin in this stream.
    std::uint64_t keptBytes() const;

private:
    // Skips the source up to offset; false when it ends first.
    bool skipTo(std::uint64_t offset);

    std::unique_ptr<InputStream> source;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> kept;
    std::uint64_t from;
    // The next kept range, the source's position and the bytes handed out.
    std::size_t range = 0;
    std::uint64_t at = 0;
    std::size_t produced = 0;
};
