#pragma once

#include "core/foundation/io/InputStream.h"

#include <memory>

class ZipArchiveFile;

// A stream with its own position over a shared archive file: what an entry's
// stream and its decompressor read the entry's data through.
class ZipArchiveReader : public InputStream {
public:
    explicit ZipArchiveReader(std::shared_ptr<ZipArchiveFile> archive);

    // The archive stays open as long as this reader holds it.
    bool open() override;
    void close() override {}
    std::size_t read(char* buffer, std::size_t maxSize) override;
    void seek(int offset, bool absoluteOffset) override;
    std::size_t offset() const override { return myOffset; }
    std::size_t sizeOfOpened() override { return 0; }
    bool failed() const override;

private:
    std::shared_ptr<ZipArchiveFile> myArchive;
    std::size_t myOffset = 0;
};
