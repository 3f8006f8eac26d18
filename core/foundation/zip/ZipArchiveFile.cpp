/*
 * Opens an archive by one of two routes and hides the choice behind readAt. A plain regular file
 * is held as a descriptor, other archives as an opened stream; myFd tells which, and the
 * destructor closes that one. Positioned reads need no lock, while stream reads share one position
 * and take myMutex.
 */
#include "core/foundation/zip/ZipArchiveFile.h"

#include "core/foundation/io/FileService.h"
#include "core/foundation/io/FileUtil.h"
#include "core/foundation/io/InputStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

std::shared_ptr<ZipArchiveFile> ZipArchiveFile::open(const std::string& archivePath)
{
    const FileService file(archivePath);
    if (file.physicalFilePath() == archivePath && (file.archiveType() & FileService::COMPRESSED) == 0) {
        const int fd = ::open(archivePath.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info {};
        // A read-only open succeeds on a directory too, so the type is checked; st_size later
        // bounds skips.
        if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
            return std::shared_ptr<ZipArchiveFile>(new ZipArchiveFile(fd, static_cast<std::size_t>(info.st_size)));
        }
        if (fd >= 0) {
            ::close(fd);
        }
        return nullptr;
    }
    std::unique_ptr<InputStream> stream = file.inputStream();
    if (stream == nullptr || !stream->open()) {
        return nullptr;
    }
    return std::shared_ptr<ZipArchiveFile>(new ZipArchiveFile(std::move(stream)));
}

ZipArchiveFile::ZipArchiveFile(int fd, std::size_t size)
    : myFd(fd), mySize(size)
{
}

ZipArchiveFile::ZipArchiveFile(std::unique_ptr<InputStream> stream)
    : myStream(std::move(stream))
{
}

ZipArchiveFile::~ZipArchiveFile()
{
    if (myFd >= 0) {
        ::close(myFd);
    } else {
        myStream->close();
    }
}

std::size_t ZipArchiveFile::readAt(std::size_t offset, char* buffer, std::size_t size)
{
    // Offsets come from the entry table, whose data offsets are 32-bit.
    if (offset > static_cast<std::size_t>(INT_MAX)) {
        // The seek below takes an int, so a larger offset could not be passed on.
        return 0;
    }
    if (myFd >= 0) {
        // With mySize 100, skipping 20 from offset 90 gives 10.
        if (buffer == nullptr) {
            // A skip stops at the end, so it tells where the data ends.
            return offset >= mySize ? 0 : std::min(size, mySize - offset);
        }
        return FileUtil::readAt(myFd, buffer, size, offset);
    }
    // Seek and read stay under one lock, or another thread could move the position between them.
    std::lock_guard<std::mutex> lock(myMutex);
    myStream->seek(static_cast<int>(offset), true);
    // Reading from where a short seek ended would return bytes from the wrong place.
    if (myStream->offset() != offset) {
        return 0;
    }
    return myStream->read(buffer, size);
}

bool ZipArchiveFile::failed() const
{
    if (myFd >= 0) {
        return false;
    }
    std::lock_guard<std::mutex> lock(myMutex);
    return myStream->failed();
}
