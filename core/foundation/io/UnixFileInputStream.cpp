/*
 * Reads a file by path through a C FILE handle that open() acquires and close() or the destructor
 * releases. Opening again while open only sets a flag, and the next read or seek carries out the
 * rewind. While the handle is null, reads, offsets and sizes come back as 0 and seeks do nothing.
 */
#include "core/foundation/io/UnixFileInputStream.h"

#include "core/foundation/io/FileUtil.h"
#include "core/foundation/log/LogInstanceProducer.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

UnixFileInputStream::UnixFileInputStream(std::string path)
    : myLogger(LogInstanceProducer::Instance()->create())
    , myPath(std::move(path))
{
}

UnixFileInputStream::~UnixFileInputStream()
{
    close();
}

bool UnixFileInputStream::open()
{
    if (myFile != nullptr) {
        myNeedRepositionToStart = true;
        return true;
    }
    myFile = std::fopen(myPath.c_str(), "rb");
    if (myFile == nullptr) {
        FileUtil::reportOpenFailure(*myLogger, "UnixFileInputStream", errno);
        return false;
    }
    return true;
}

void UnixFileInputStream::close()
{
    if (myFile != nullptr) {
        std::fclose(myFile);
        myFile = nullptr;
    }
    myNeedRepositionToStart = false;
}

std::size_t UnixFileInputStream::read(char* buffer, std::size_t maxSize)
{
    if (myFile == nullptr) {
        return 0;
    }
    if (buffer != nullptr) {
        if (myNeedRepositionToStart) {
            std::fseek(myFile, 0, SEEK_SET);
            myNeedRepositionToStart = false;
        }
        return std::fread(buffer, 1, maxSize, myFile);
    }
    // Skipping stops at the end of the file, so a skip can tell where the data ends.
    const long start = myNeedRepositionToStart ? 0 : std::ftell(myFile);
    myNeedRepositionToStart = false;
    const std::size_t size = sizeOfOpened();
    // A failed ftell counts as standing at the end, so nothing is skipped.
    const std::size_t from = start < 0 ? size : static_cast<std::size_t>(start);
    // Clamped by hand because fseek can move past the end of a file without failing. With 100
    // bytes and the position at 90, a request for 20 moves to 100 and returns 10.
    const std::size_t target = from + std::min(maxSize, size > from ? size - from : 0);
    std::fseek(myFile, static_cast<long>(target), SEEK_SET);
    return target - from;
}

void UnixFileInputStream::seek(int offset, bool absoluteOffset)
{
    if (myFile == nullptr) {
        return;
    }
    if (myNeedRepositionToStart) {
        // The rewind has not been carried out yet, so a relative offset must count from byte 0,
        // not from the old position.
        absoluteOffset = true;
        myNeedRepositionToStart = false;
    }
    std::fseek(myFile, offset, absoluteOffset ? SEEK_SET : SEEK_CUR);
}

std::size_t UnixFileInputStream::offset() const
{
    // A pending rewind already counts as position 0, though the handle still stands elsewhere.
    if (myFile == nullptr || myNeedRepositionToStart) {
        return 0;
    }
    const long position = std::ftell(myFile);
    return position < 0 ? 0 : static_cast<std::size_t>(position);
}

std::size_t UnixFileInputStream::sizeOfOpened()
{
    struct stat status;
    if (myFile == nullptr || fstat(fileno(myFile), &status) != 0) {
        return 0;
    }
    return static_cast<std::size_t>(status.st_size);
}
