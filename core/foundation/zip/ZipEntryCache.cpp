#include "core/foundation/zip/ZipEntryCache.h"

#include "core/foundation/io/FileService.h"
#include "core/foundation/zip/ZipArchiveFile.h"
#include "core/foundation/zip/ZipEntryCacheBuilder.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace {

// Books are opened, imported and closed from several threads at once.
struct Registry {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<const ZipEntryCache>> tables;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

} // namespace

ZipEntryCache::ZipEntryCache(std::string archivePath)
    : myArchivePath(std::move(archivePath))
{
}

std::shared_ptr<const ZipEntryCache> ZipEntryCache::getZipEntryCache(const std::string& archivePath)
{
    if (std::shared_ptr<const ZipEntryCache> found = findZipEntryCache(archivePath)) {
        return found;
    }
    Registry& tables = registry();
    // Built outside the lock: reading an archive must not hold up other books.
    auto table = std::make_shared<ZipEntryCache>(archivePath);
    table->init();
    std::lock_guard<std::mutex> lock(tables.mutex);
    return tables.tables.emplace(archivePath, std::move(table)).first->second;
}

std::shared_ptr<const ZipEntryCache> ZipEntryCache::findZipEntryCache(const std::string& archivePath)
{
    Registry& tables = registry();
    std::lock_guard<std::mutex> lock(tables.mutex);
    const auto found = tables.tables.find(archivePath);
    return found == tables.tables.end() ? nullptr : found->second;
}

void ZipEntryCache::init()
{
    const FileService archive(myArchivePath);
    myArchiveInfo.exists = archive.exists();
    myArchiveInfo.isDirectory = archive.isDirectory();
    myArchiveInfo.size = archive.size();
    myArchiveInfo.lastModified = archive.lastModified();
    ZipEntryCacheBuilder().build(*this);
}

std::shared_ptr<ZipArchiveFile> ZipEntryCache::archiveFile() const
{
    std::lock_guard<std::mutex> lock(myArchiveMutex);
    std::shared_ptr<ZipArchiveFile> archive = myArchiveFile.lock();
    if (!archive) {
        archive = ZipArchiveFile::open(myArchivePath);
        myArchiveFile = archive;
    }
    return archive;
}

void ZipEntryCache::deleteZipEntryCache(const std::string& archivePath)
{
    Registry& tables = registry();
    std::lock_guard<std::mutex> lock(tables.mutex);
    tables.tables.erase(archivePath);
}

const ZipHeader* ZipEntryCache::getZipEntryHeader(const std::string& entryName) const
{
    const auto found = myEntries.find(entryName);
    return found == myEntries.end() ? nullptr : &found->second;
}

void ZipEntryCache::collectFileNames(std::vector<std::string>& names) const
{
    const auto first = static_cast<std::ptrdiff_t>(names.size());
    names.reserve(names.size() + myEntries.size());
    for (const auto& entry : myEntries) {
        names.push_back(entry.first);
    }
    std::sort(names.begin() + first, names.end());
}

bool ZipEntryCache::acceptableSizes(const ZipHeader& header)
{
    if (header.uncompressedSize > MaxEntrySize) {
        return false;
    }
    return header.compressionMethod != ZipHeader::MethodDeflated ||
           header.uncompressedSize <= std::uint64_t{header.compressedSize} * MaxCompressionRatio;
}

void ZipEntryCache::addEntry(std::string name, const ZipHeader& header)
{
    myEntries.emplace(std::move(name), header);
}
