#pragma once

#include "core/foundation/io/OutputStream.h"

#include <cstdio>
#include <string>

class AppLogger;

// A plain file written through the standard C file functions, unbuffered:
// meant for writes of whole blocks. open() appends to existing content.
class UnixFileOutputStream : public OutputStream {
public:
    explicit UnixFileOutputStream(std::string path);
    ~UnixFileOutputStream() override;
    UnixFileOutputStream(const UnixFileOutputStream&) = delete;
    UnixFileOutputStream& operator=(const UnixFileOutputStream&) = delete;

    bool open() override;
    void seek(long offset) override;
    bool write(const char* data, std::size_t length) override;
    bool write(const std::string& text) override;
    bool flush() override;
    void close() override;

    // True once a write came up short.
    bool hasErrors() const { return myHasErrors; }

private:
    bool writeBytes(const char* data, std::size_t length, const char* failureMessage);

    AppLogger* myLogger;
    std::string myPath;
    std::FILE* myFile = nullptr;
    bool myHasErrors = false;
};
