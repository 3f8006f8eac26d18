/*
 * Reads archive entries into memory, addressed as archive, delimiter and entry name joined into
 * one file name. The getData forms all end in readEntry, which opens, reads and closes a stream.
 * Only the form that must size its own buffer first asks the entry table, which is fetched on the
 * first header lookup and then kept.
 */
#include "core/parse/host/BookZipFileService.h"

#include "core/foundation/io/FSManager.h"
#include "core/foundation/io/FileService.h"
#include "core/foundation/io/InputStream.h"
#include "core/foundation/model/Book.h"
#include "core/foundation/zip/ZipEntryCache.h"

BookZipFileService::BookZipFileService(const Book* book) : archivePath(book ? book->path : std::string()) {}

BookZipFileService::BookZipFileService(std::string archivePath) : archivePath(std::move(archivePath)) {}

BookZipFileService::~BookZipFileService() = default;

const ZipHeader* BookZipFileService::getZipEntryHeader(const std::string& entry)
{
    if (!entryCache) {
        entryCache = ZipEntryCache::getZipEntryCache(archivePath);
    }
    return entryCache->getZipEntryHeader(entry);
}

std::unique_ptr<char[]> BookZipFileService::getData(std::size_t* size, const std::string& archive,
                                                    const std::string& entry)
{
    // An empty name is refused here, before the lookup, so it never causes the table to be
    // fetched.
    if (entry.empty()) {
        return nullptr;
    }
    // The size comes from this service's archivePath but the bytes come from archive, so both must
    // name the same file.
    const ZipHeader* header = getZipEntryHeader(entry);
    if (!header) {
        return nullptr;
    }
    // The table only holds entries whose declared size passed its caps.
    const std::size_t entrySize = header->uncompressedSize;
    // An entry of size 0 still gets one byte, so success with a count of 0 stays distinct from
    // null. The buffer is not cleared: only the first count bytes have meaning.
    std::unique_ptr<char[]> buffer(new char[entrySize > 0 ? entrySize : 1]);
    std::size_t count = 0;
    if (!readEntry(buffer.get(), entrySize, archive, entry, &count)) {
        return nullptr;
    }
    if (size) {
        *size = count;
    }
    return buffer;
}

std::unique_ptr<char[]> BookZipFileService::getData(std::size_t size, const std::string& archive,
                                                    const std::string& entry)
{
    // Zero-filled: a short entry must not leave stray bytes for header sniffing.
    std::unique_ptr<char[]> buffer(new char[size > 0 ? size : 1]());
    std::size_t count = 0;
    // A short read still succeeds; the count is dropped here, and the zero fill covers the rest.
    return readEntry(buffer.get(), size, archive, entry, &count) ? std::move(buffer) : nullptr;
}

std::size_t BookZipFileService::getData(char* buffer, std::size_t size, const std::string& archive,
                                        const std::string& entry)
{
    // readEntry leaves count alone when it fails, so a failed open and an empty entry both return
    // 0.
    std::size_t count = 0;
    readEntry(buffer, size, archive, entry, &count);
    return count;
}

bool BookZipFileService::readEntry(char* buffer, std::size_t size, const std::string& archive,
                                   const std::string& entry, std::size_t* count)
{
    if (entry.empty() || !buffer) {
        return false;
    }
    std::unique_ptr<InputStream> stream =
        FileService(archive + FSManager::Instance()->fileNameDelimiter() + entry).inputStream();
    if (!stream || !stream->open()) {
        return false;
    }
    *count = stream->read(buffer, size);
    stream->close();
    return true;
}
