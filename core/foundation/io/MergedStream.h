#pragma once

#include "core/foundation/io/InputStream.h"

#include <memory>

// Reads a sequence of streams one after another, with a line feed after each.
// A subclass supplies the streams. Seeking backwards starts over and skips
// forward to the target.
class MergedStream : public InputStream {
public:
    bool open() override;
    void close() override;
    // Never crosses into the next stream: the call that meets the end of a
    // stream returns its last bytes and the line feed.
    std::size_t read(char* buffer, std::size_t maxSize) override;
    void seek(int offset, bool absoluteOffset) override;
    std::size_t offset() const override;
    // Unknown in advance: always 0.
    std::size_t sizeOfOpened() override;
    // True once any stream read so far reported damaged data.
    bool failed() const override;

    // Seeks a stream that can only read forward: a forward seek reads and
    // discards, a backward one reopens the stream and skips to the target.
    static void seekBySkipping(InputStream& stream, int offset, bool absoluteOffset);

protected:
    // The next stream, not yet opened, or null when the sequence is exhausted.
    virtual std::shared_ptr<InputStream> nextStream() = 0;
    // Makes the next nextStream() start again with the first stream.
    virtual void resetToStart() = 0;

private:
    // Moves on to the next stream that opens; none when the sequence ends.
    void advance();

    std::shared_ptr<InputStream> myCurrentStream;
    std::size_t myPosition = 0;
    bool myFailed = false;
};
