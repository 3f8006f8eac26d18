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

CachedMemory::~CachedMemory()
{
    if (stream) {
        stream->close();
    }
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
    if (!stream && !openFile()) {
        return false;
    }
    // A short write or a full disk shows in the write or the flush: the file
    // then ends somewhere unknown and the addresses counted from the total
    // would no longer match it.
    if (!stream->write(data, static_cast<std::size_t>(count)) || !stream->flush()) {
        reportSizeMismatch(total + count);
        return false;
    }
    return true;
}

bool CachedMemory::openFile()
{
    std::unique_ptr<OutputStream> opened = FileService(fileName).outputStream();
    if (!opened || !opened->open()) {
        logger->print(Tag, " writeCacheToFile open fail , fileName : " + fileName);
        return false;
    }
    // Bytes left over from an earlier run would shift every recorded address.
    const FileInfo info = FSManager::Instance()->fileInfo(fileName);
    if (!info.exists || static_cast<long long>(info.size) != total) {
        reportSizeMismatch(total);
        return false;
    }
    stream = std::move(opened);
    return true;
}

void CachedMemory::reportSizeMismatch(long long expected)
{
    const FileInfo info = FSManager::Instance()->fileInfo(fileName);
    logger->print(Tag, " writeCacheToFile write fail , fileName : " + fileName + " size : " +
                           NumService::longlongToString(static_cast<long long>(info.size)) +
                           " expected : " + NumService::longlongToString(expected));
}
