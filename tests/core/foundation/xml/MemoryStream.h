#pragma once

#include "core/foundation/io/InputStream.h"

#include <algorithm>
#include <cstring>
#include <string>

// An in-memory stream that owns its bytes and counts how it is used, so tests
// can check how far a reader read and that it never sought back.
class MemoryStream : public InputStream {
public:
    explicit MemoryStream(std::string bytes, bool damaged = false) : bytes(std::move(bytes)), damaged(damaged) {}

    bool open() override
    {
        ++opens;
        isOpen = true;
        position = 0;
        return true;
    }
    void close() override { isOpen = false; }
    std::size_t read(char* buffer, std::size_t maxSize) override
    {
        ++reads;
        const std::size_t count = std::min(maxSize, bytes.size() - position);
        if (buffer != nullptr) {
            std::memcpy(buffer, bytes.data() + position, count);
        }
        position += count;
        return count;
    }
    void seek(int offset, bool absoluteOffset) override
    {
        ++seeks;
        position = std::min(bytes.size(), static_cast<std::size_t>(absoluteOffset ? offset : position + offset));
    }
    std::size_t offset() const override { return position; }
    std::size_t sizeOfOpened() override { return bytes.size(); }
    // A damaged stream reports the failure once all its bytes are read.
    bool failed() const override { return damaged && position == bytes.size(); }

    std::string bytes;
    bool damaged;
    bool isOpen = false;
    std::size_t position = 0;
    int opens = 0;
    int reads = 0;
    int seeks = 0;
};
