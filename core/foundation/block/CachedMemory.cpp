#include "core/foundation/block/CachedMemory.h"

#include "core/foundation/io/FSManager.h"
#include "core/foundation/io/FileService.h"
#include "core/foundation/io/OutputStream.h"
#include "core/foundation/log/LogInstanceProducer.h"
#include "core/foundation/text/NumService.h"

#include <memory>

namespace {

const char* const Tag = "CachedMemory";

} // namespace

CachedMemory::CachedMemory(const std::string& fileName)
    : logger(LogInstanceProducer::Instance()->create()), fileName(fileName)
{
}

bool CachedMemory::flush(const char* data, long long count)
{
    if (failed) {
        logger->print(Tag, " flush refused after an earlier failure , fileName : " + fileName);
        return false;
    }
    if (!writeCacheToFile(data, count)) {
        failed = true;
        return false;
    }
    total += count;
    return true;
}

bool CachedMemory::writeCacheToFile(const char* data, long long count)
{
    std::unique_ptr<OutputStream> stream = FileService(fileName).outputStream();
    if (!stream || !stream->open()) {
        logger->print(Tag, " writeCacheToFile open fail , fileName : " + fileName);
        return false;
    }
    const bool written = stream->write(data, static_cast<std::size_t>(count));
    // Buffered bytes reach the file at close, so only the file's size after it
    // proves the append: a short write, a full disk or bytes left over from an
    // earlier run would all shift the addresses recorded from the total.
    stream->close();
    const long long expected = total + count;
    const FileInfo info = FSManager::Instance()->fileInfo(fileName);
    if (!written || !info.exists || static_cast<long long>(info.size) != expected) {
        logger->print(Tag, " writeCacheToFile write fail , fileName : " + fileName + " size : " +
                               NumService::longlongToString(static_cast<long long>(info.size)) +
                               " expected : " + NumService::longlongToString(expected));
        return false;
    }
    return true;
}
