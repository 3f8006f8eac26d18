#pragma once

#include "core/foundation/io/InputStream.h"

#include <memory>

// Gives a reader its own position on a shared base stream: every read first
// moves the base to this reader's position.
class InputStreamDecorator : public InputStream {
public:
    explicit InputStreamDecorator(std::unique_ptr<InputStream> base);

    bool open() override;
    void close() override;
    std::size_t read(char* buffer, std::size_t maxSize) override;
    void seek(int offset, bool absoluteOffset) override;
    std::size_t offset() const override { return myOffset; }
    std::size_t sizeOfOpened() override;
    bool failed() const override;

private:
    std::unique_ptr<InputStream> myBase;
    std::size_t myOffset = 0;
};
