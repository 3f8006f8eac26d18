#pragma once

#include "core/foundation/io/InputStream.h"

#include <cstdint>
#include <memory>
#include <string>

class AppLogger;
class ZDecompressor;
class ZipArchiveReader;
class ZipEntryCache;

// One entry of a zip archive, stored or deflated, read in place through the
// archive file its table shares among all entry streams. A damaged entry
// (zlib error, data shorter than its size, or a CRC-32 that does not match
// once the whole entry was read in order) logs once, ends the stream and sets
// failed().
class ZipInputStream : public InputStream {
public:
    ZipInputStream(std::string archivePath, std::string entryName);
    ~ZipInputStream() override;
    ZipInputStream(const ZipInputStream&) = delete;
    ZipInputStream& operator=(const ZipInputStream&) = delete;

    // False for a missing entry, one past the size caps, or another method than
    // stored and deflated.
    bool open() override;
    void close() override;
    std::size_t read(char* buffer, std::size_t maxSize) override;
    // A backward move reopens the entry and skips to the target.
    void seek(int offset, bool absoluteOffset) override;
    std::size_t offset() const override { return myOffset; }
    // The entry's uncompressed size.
    std::size_t sizeOfOpened() override { return myUncompressedSize; }
    bool failed() const override { return myFailed; }

private:
    void fail(const std::string& reason);

    AppLogger* myLogger;
    // While open: the table (its header stays valid) and the archive.
    std::shared_ptr<const ZipEntryCache> myTable;
    std::unique_ptr<ZipArchiveReader> myBaseStream;
    std::string myArchivePath;
    std::string myEntryName;
    bool myIsOpen = false;
    bool myIsDeflated = false;
    bool myFailed = false;
    std::size_t myUncompressedSize = 0;
    std::uint32_t myExpectedCrc = 0;
    std::uint32_t myCrc = 0;
    // Skipped bytes are not seen, so the CRC is checked only after reading in order.
    bool myCheckCrc = false;
    std::unique_ptr<ZDecompressor> myDecompressor;
    std::size_t myOffset = 0;
};
