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
    // Whether an entry may go into the table: false (and logged) when its
    // sizes fail the caps or its data runs past the archive's end.
    bool acceptable(std::string_view name, const ZipHeader& header, std::size_t dataEnd, std::size_t archiveSize);

    AppLogger* myLogger;
};
