#pragma once

#include "core/foundation/io/InputStream.h"

// Reads bytes held in memory by the caller, who keeps them alive while the
// stream is used.
class StringInputStream : public InputStream {
public:
    StringInputStream(const char* data, unsigned long size);

    // Starts again at the first byte, as every stream's open does.
    bool open() override;
    void close() override;
    std::size_t read(char* buffer, std::size_t maxSize) override;
    // The new position is clamped to the range 0 to size.
    void seek(int offset, bool absoluteOffset) override;
    std::size_t offset() const override;
    std::size_t sizeOfOpened() override;

private:
    const char* data;
    std::size_t size;
    std::size_t position = 0;
};
