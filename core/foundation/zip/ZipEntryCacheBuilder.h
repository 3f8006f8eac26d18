#pragma once

#include <cstddef>
#include <string>

class AppLogger;
class InputStream;
class ZipArchiveFile;
class ZipEntryCache;
class ZipHeader;

// Fills an entry table from its archive. The central directory is the
// authority (it holds the true sizes of entries written with data
// descriptors); local headers are read only for the data offsets. An archive
// without a readable central directory (truncated, damaged) is scanned local
// header by local header, and the entries before the damage are kept.
class ZipEntryCacheBuilder {
public:
    ZipEntryCacheBuilder();

    void build(ZipEntryCache& cache);

private:
    bool readCentralDirectory(ZipArchiveFile& archive, std::size_t archiveSize, ZipEntryCache& cache);
    void scanLocalHeaders(InputStream& stream, ZipEntryCache& cache);
    void addChecked(ZipEntryCache& cache, std::string name, const ZipHeader& header, std::size_t archiveSize);

    AppLogger* myLogger;
};
