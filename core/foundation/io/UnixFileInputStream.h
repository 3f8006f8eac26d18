#pragma once

#include "core/foundation/io/InputStream.h"

#include <cstdio>
#include <string>

class AppLogger;

// A plain file read through the standard C file functions.
class UnixFileInputStream : public InputStream {
public:
    explicit UnixFileInputStream(std::string path);
    ~UnixFileInputStream() override;
    UnixFileInputStream(const UnixFileInputStream&) = delete;
    UnixFileInputStream& operator=(const UnixFileInputStream&) = delete;

    // Opening an open stream only rewinds it.
    bool open() override;
    void close() override;
    std::size_t read(char* buffer, std::size_t maxSize) override;
    void seek(int offset, bool absoluteOffset) override;
    std::size_t offset() const override;
    std::size_t sizeOfOpened() override;

private:
    AppLogger* myLogger;
    std::string myPath;
    std::FILE* myFile = nullptr;
    bool myNeedRepositionToStart = false;
};
