#pragma once

#include "core/foundation/io/FileInfo.h"
#include "core/foundation/zip/ZipHeader.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class ZipArchiveFile;

// The entry table of one zip archive: entry name (bytes exactly as stored) to
// header. Tables live in a process-wide registry keyed by archive path from
// first use until deleteZipEntryCache; the registry is locked, and a table
// stays valid for whoever still holds it after it was deleted there.
class ZipEntryCache {
public:
    // Largest uncompressed size accepted for one entry. Sizes in an archive are
    // untrusted: an entry declaring more, or more than deflate can produce from
    // its compressed size, is left out of the table (and logged), so a tiny
    // hostile archive cannot make readers allocate or inflate without bound.
    static constexpr std::uint32_t MaxEntrySize = 256u * 1024u * 1024u;
    // Deflate expands at most about 1032:1; more than this is a forged size.
    static constexpr std::uint32_t MaxCompressionRatio = 1100;

    explicit ZipEntryCache(std::string archivePath);

    // The registered table of the archive, built on first use; never null (an
    // unreadable archive gives an empty table).
    static std::shared_ptr<const ZipEntryCache> getZipEntryCache(const std::string& archivePath);
    // The registered table of the archive, or null while none is registered.
    static std::shared_ptr<const ZipEntryCache> findZipEntryCache(const std::string& archivePath);
    // Drops the archive's table from the registry; nothing when absent.
    static void deleteZipEntryCache(const std::string& archivePath);

    const std::string& archivePath() const { return myArchivePath; }
    // The header of the entry with exactly this name, or null.
    const ZipHeader* getZipEntryHeader(const std::string& entryName) const;
    // The archive file as it was when the table was read; entries of the
    // table answer with it instead of asking the file system again.
    const FileInfo& archiveInfo() const { return myArchiveInfo; }
    // Appends every entry name, in byte order.
    void collectFileNames(std::vector<std::string>& names) const;
    bool emptyCache() const { return myEntries.empty(); }
    // Reads the archive's entries into this table (a table outside the
    // registry; getZipEntryCache builds registered ones the same way).
    void init();
    // The archive opened once for reading entries, shared by every stream of
    // the table's entries while any of them, or a holder such as an open of
    // the book, keeps it; opened again after all have let go. Null when the
    // archive cannot be opened.
    std::shared_ptr<ZipArchiveFile> archiveFile() const;

private:
    friend class ZipEntryCacheBuilder;

    // True when the size fields pass the caps above.
    static bool acceptableSizes(const ZipHeader& header);
    // Adds the entry unless the name is present: the first of duplicate names wins.
    void addEntry(std::string name, const ZipHeader& header);

    std::string myArchivePath;
    // Hashed: a book looks up each of its files here, and the names of a large
    // book share long prefixes that a sorted map would compare again and again.
    std::unordered_map<std::string, ZipHeader> myEntries;
    FileInfo myArchiveInfo;
    mutable std::mutex myArchiveMutex;
    mutable std::weak_ptr<ZipArchiveFile> myArchiveFile;
};
