#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class AppLogger;
class InputStream;
class ZipArchiveFile;
class ZipEntryCache;
class ZipHeader;

// Fills an entry table from its archive. The central directory is the
// authority (it holds the true sizes of entries written with data
// descriptors); local headers are left for the table to read when an entry
// is first opened. An archive
// without a readable central directory (truncated, damaged) is scanned local
// header by local header, and the entries before the damage are kept.
class ZipEntryCacheBuilder {
public:
    ZipEntryCacheBuilder();

    void build(ZipEntryCache& cache);

private:
    bool readCentralDirectory(ZipArchiveFile& archive, std::size_t archiveSize, ZipEntryCache& cache);
    void scanLocalHeaders(InputStream& stream, ZipEntryCache& cache);
    // Adds the entry unless its sizes fail the caps or its data runs past the
    // archive's end (at the least, when its local header is not read yet).
    void addChecked(ZipEntryCache& cache, std::string_view name, const ZipHeader& header,
                    std::uint32_t localOffset, std::uint32_t dataLimit, bool located, std::size_t archiveSize);

    AppLogger* myLogger;
};
