#pragma once

#include <cstddef>
#include <string>

// The core's byte sink. Used as: open(), writes (and flushes), close(); the
// core's file streams append to an existing file.
class OutputStream {
public:
    virtual ~OutputStream() = default;

    // True when the destination is ready for writing.
    virtual bool open() = 0;
    // Moves to the absolute offset.
    virtual void seek(long offset) = 0;
    // Both forms return false when not every byte was written.
    virtual bool write(const char* data, std::size_t length) = 0;
    virtual bool write(const std::string& text) = 0;
    // Hands every byte written so far to the system, so that other readers of
    // the file see them; false when that failed.
    virtual bool flush() = 0;
    virtual void close() = 0;
};
