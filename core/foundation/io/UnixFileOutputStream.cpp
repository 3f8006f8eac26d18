/*
 * Appends bytes to a file through a C FILE handle. Both write overloads go through writeBytes, and
 * a failed write, flush or close logs a line and sets an error flag that nothing here clears, not
 * even a new open(). A failed open() leaves that flag alone and shows in its return value.
 */
#include "core/foundation/io/UnixFileOutputStream.h"

#include "core/foundation/io/FileUtil.h"
#include "core/foundation/log/LogInstanceProducer.h"

#include <cerrno>

UnixFileOutputStream::UnixFileOutputStream(std::string path)
    : myLogger(LogInstanceProducer::Instance()->create())
    , myPath(std::move(path))
{
}

UnixFileOutputStream::~UnixFileOutputStream()
{
    close();
}

bool UnixFileOutputStream::open()
{
    // Releases a handle left from an earlier open(), which the next assignment would otherwise
    // leak.
    close();
    myFile = std::fopen(myPath.c_str(), "ab");
    if (myFile == nullptr) {
        FileUtil::reportOpenFailure(*myLogger, "UnixFileOutputStream", errno);
        return false;
    }
    // Each write then goes to the system in one call: the block data comes
    // in whole blocks, which a buffer would only cut into three writes.
    std::setvbuf(myFile, nullptr, _IONBF, 0);
    return true;
}

void UnixFileOutputStream::seek(long offset)
{
    if (myFile != nullptr) {
        std::fseek(myFile, offset, SEEK_SET);
    }
}

bool UnixFileOutputStream::write(const char* data, std::size_t length)
{
    return writeBytes(data, length, "write char* error");
}

bool UnixFileOutputStream::write(const std::string& text)
{
    return writeBytes(text.data(), text.size(), "write std::string error");
}

bool UnixFileOutputStream::flush()
{
    // The null test comes first because fflush on a null pointer would flush every output stream
    // of the process.
    if (myFile == nullptr || std::fflush(myFile) != 0) {
        myHasErrors = true;
        myLogger->print("UnixFileOutputStream", "flush error");
        return false;
    }
    return true;
}

// A failing close may still report a failed write.
void UnixFileOutputStream::close()
{
    if (myFile != nullptr) {
        if (std::fclose(myFile) != 0) {
            myHasErrors = true;
            myLogger->print("UnixFileOutputStream", "close error");
        }
        // fclose gives up the stream even when it fails, so the pointer is dropped either way and
        // cannot be closed twice.
        myFile = nullptr;
    }
}

bool UnixFileOutputStream::writeBytes(const char* data, std::size_t length, const char* failureMessage)
{
    // An empty write succeeds even with no file open.
    if (length == 0) {
        return true;
    }
    if (myFile == nullptr || std::fwrite(data, 1, length, myFile) != length) {
        myHasErrors = true;
        myLogger->print("UnixFileOutputStream", failureMessage);
        return false;
    }
    return true;
}
