#pragma once

#include <cstddef>

// The core's byte source. A stream is used as: open(), reads, close(); a closed
// stream may be opened again and then starts from its first byte.
class InputStream {
public:
    virtual ~InputStream() = default;

    // Prepares reading from the start; true on success. Clears failed().
    virtual bool open() = 0;
    // Releases what open() took.
    virtual void close() = 0;
    // Copies up to maxSize bytes into buffer and returns the count; a null buffer
    // skips the bytes instead. A count below maxSize means the data has ended:
    // check failed() to tell a complete end from damaged data.
    virtual std::size_t read(char* buffer, std::size_t maxSize) = 0;
    // Moves to offset from the start (absoluteOffset) or from the current position.
    virtual void seek(int offset, bool absoluteOffset) = 0;
    // The current position in bytes from the start.
    virtual std::size_t offset() const = 0;
    // The total size of the opened data, or 0 when it cannot be told in advance.
    virtual std::size_t sizeOfOpened() = 0;
    // True once the stream met damaged data (a compressed entry that does not
    // inflate, ends early or fails its checksum). It has logged the cause and
    // reads return 0 from then on: what was read is incomplete or wrong.
    virtual bool failed() const { return false; }

protected:
    // seek() for streams that only move forward: a backward target reopens the
    // stream (open() must restart at offset 0) and every target is reached by
    // reading and discarding, a bounded step at a time.
    void seekByReading(int offset, bool absoluteOffset);
};
