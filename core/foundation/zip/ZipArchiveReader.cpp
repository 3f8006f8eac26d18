/*
 * Turns sequential reads into positioned ones on the shared archive, so readers with their own
 * offsets can use one archive side by side.
 */
#include "core/foundation/zip/ZipArchiveReader.h"

#include "core/foundation/zip/ZipArchiveFile.h"

ZipArchiveReader::ZipArchiveReader(std::shared_ptr<ZipArchiveFile> archive)
    : myArchive(std::move(archive))
{
}

bool ZipArchiveReader::open()
{
    myOffset = 0;
    return myArchive != nullptr;
}

std::size_t ZipArchiveReader::read(char* buffer, std::size_t maxSize)
{
    const std::size_t count = myArchive->readAt(myOffset, buffer, maxSize);
    myOffset += count;
    return count;
}

void ZipArchiveReader::seek(int offset, bool absoluteOffset)
{
    const long long target = absoluteOffset ? offset : static_cast<long long>(myOffset) + offset;
    // From offset 10, a relative seek of -25 gives -15, which becomes 0; there is no upper bound
    // here.
    myOffset = target < 0 ? 0 : static_cast<std::size_t>(target);
}

bool ZipArchiveReader::failed() const
{
    return myArchive->failed();
}
