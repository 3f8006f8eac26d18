#pragma once

#include "core/foundation/io/FileInfo.h"
#include "core/foundation/zip/ZipHeader.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class ZipArchiveFile;

// The entry table of one zip archive: entry name (bytes exactly as stored) to
// header. It is read from the central directory alone; an entry's local
// header, which only says where its data starts, is read when the entry is
// first opened, so that opening a book does not read its whole archive from
// a cold disk. Tables live in a process-wide registry keyed by archive path
// from first use until deleteZipEntryCache; the registry is locked, and a
// table stays valid for whoever still holds it after it was deleted there.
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
    // The header of the entry with exactly this name, its data offset read
    // from the entry's local header on the first ask; null when absent, or
    // when that local header is missing or would put the data over the next
    // entry's or past the archive's end.
    const ZipHeader* getZipEntryHeader(const std::string& entryName) const;
    // The entry's header as the central directory gives it (method, sizes,
    // CRC), without reading its local header: its data offset may be unknown
    // yet. Null when absent. For questions of presence and size.
    const ZipHeader* getDirectoryHeader(const std::string& entryName) const;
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

    // Names live back to back in one string and entries in one vector sorted
    // by name: a large book's thousands of entries cost two allocations, not
    // a node and a name each.
    struct Entry {
        std::uint32_t nameStart = 0;
        std::uint32_t localOffset = 0;
        // The entry's data must end by here: the next entry's local header,
        // or the archive's end.
        std::uint32_t dataLimit = 0;
        // Its data offset was known when the table was built (a scan of
        // local headers).
        bool located = false;
        // The local header's fields are written once, under myLocateMutex,
        // before the entry's state says Located or Refused.
        mutable ZipHeader header;
    };
    enum State : std::uint8_t { Unread, Located, Refused };

    // True when the size fields pass the caps above.
    static bool acceptableSizes(const ZipHeader& header);
    // Adds an entry; located when header.dataOffset is known already. The
    // builder then sets dataLimit and calls finish.
    void addEntry(std::string_view name, const ZipHeader& header, std::uint32_t localOffset, bool located);
    // Sorts the entries by name, the first of duplicate names winning.
    void finish();
    std::string_view nameOf(const Entry& entry) const;
    const Entry* find(const std::string& entryName) const;
    // What an entry's local header adds to the directory's fields.
    struct LocalFields {
        std::uint16_t version = 0;
        std::uint16_t extraLength = 0;
        std::uint32_t dataOffset = 0;
    };
    // Reads the entry's local header; false when it cannot be used.
    bool locate(const Entry& entry, LocalFields& fields) const;

    std::string myArchivePath;
    std::string myNames;
    std::vector<Entry> myEntries;
    // A State per entry of myEntries, made by finish.
    std::unique_ptr<std::atomic<std::uint8_t>[]> myStates;
    mutable std::mutex myLocateMutex;
    FileInfo myArchiveInfo;
    mutable std::mutex myArchiveMutex;
    mutable std::weak_ptr<ZipArchiveFile> myArchiveFile;
};
