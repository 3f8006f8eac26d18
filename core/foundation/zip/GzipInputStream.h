#pragma once

#include "core/foundation/io/InputStream.h"

#include <memory>

class AppLogger;
class InputStreamDecorator;
class ZDecompressor;

// A gzip file (RFC 1952) inflated on the fly; the CRC and size trailer is not
// checked. Damaged data logs once, ends the stream and sets failed().
class GzipInputStream : public InputStream {
public:
    // Takes ownership of the file's stream.
    explicit GzipInputStream(std::unique_ptr<InputStream> fileStream);
    ~GzipInputStream() override;
    GzipInputStream(const GzipInputStream&) = delete;
    GzipInputStream& operator=(const GzipInputStream&) = delete;

    // False for a wrong magic, another method than deflate, or a cut-off header.
    bool open() override;
    void close() override;
    std::size_t read(char* buffer, std::size_t maxSize) override;
    void seek(int offset, bool absoluteOffset) override;
    std::size_t offset() const override { return myOffset; }
    // Not known in advance: 0.
    std::size_t sizeOfOpened() override { return 0; }
    bool failed() const override { return myFailed; }

private:
    bool skipHeader();

    AppLogger* myLogger;
    std::unique_ptr<InputStreamDecorator> myBaseStream;
    std::size_t myFileSize = 0;
    std::unique_ptr<ZDecompressor> myDecompressor;
    bool myFailed = false;
    std::size_t myOffset = 0;
};
