#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

class InputStream;

// One opened archive file that the streams of all its entries read from, so
// that an open of a book opens its archive once instead of once per chapter,
// style sheet and image. Reads name their offset, as the parse threads share
// it: an archive on disk is read by positioned reads, which those threads
// make at once; one that is itself an entry of another archive is read
// through its stream, one read at a time.
class ZipArchiveFile {
public:
    // Null when the archive cannot be opened.
    static std::shared_ptr<ZipArchiveFile> open(const std::string& archivePath);
    ~ZipArchiveFile();
    ZipArchiveFile(const ZipArchiveFile&) = delete;
    ZipArchiveFile& operator=(const ZipArchiveFile&) = delete;

    // Up to size bytes from offset into buffer (skipped when null); the count
    // falls short only at the archive's end or when it is damaged.
    std::size_t readAt(std::size_t offset, char* buffer, std::size_t size);
    // The archive is itself a damaged entry of another archive.
    bool failed() const;

private:
    ZipArchiveFile(int fd, std::size_t size);
    explicit ZipArchiveFile(std::unique_ptr<InputStream> stream);

    // The archive on disk and its size, or -1 when it is read through myStream.
    int myFd = -1;
    std::size_t mySize = 0;
    mutable std::mutex myMutex;
    std::unique_ptr<InputStream> myStream;
};
