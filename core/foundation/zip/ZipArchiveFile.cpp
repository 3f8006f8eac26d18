#include "core/foundation/zip/ZipArchiveFile.h"

#include "core/foundation/io/FileService.h"
#include "core/foundation/io/InputStream.h"

#include <climits>

std::shared_ptr<ZipArchiveFile> ZipArchiveFile::open(const std::string& archivePath)
{
    std::unique_ptr<InputStream> stream = FileService(archivePath).inputStream();
    if (stream == nullptr || !stream->open()) {
        return nullptr;
    }
    return std::shared_ptr<ZipArchiveFile>(new ZipArchiveFile(std::move(stream)));
}

ZipArchiveFile::ZipArchiveFile(std::unique_ptr<InputStream> stream)
    : myStream(std::move(stream))
{
}

ZipArchiveFile::~ZipArchiveFile()
{
    myStream->close();
}

std::size_t ZipArchiveFile::readAt(std::size_t offset, char* buffer, std::size_t size)
{
    // Offsets come from the entry table, whose data offsets are 32-bit.
    if (offset > static_cast<std::size_t>(INT_MAX)) {
        return 0;
    }
    std::lock_guard<std::mutex> lock(myMutex);
    myStream->seek(static_cast<int>(offset), true);
    if (myStream->offset() != offset) {
        return 0;
    }
    return myStream->read(buffer, size);
}

bool ZipArchiveFile::failed() const
{
    std::lock_guard<std::mutex> lock(myMutex);
    return myStream->failed();
}
