#pragma once

#include <string>

class AppLogger;

// Appends finished blocks to one block data file and counts the bytes
// appended, which is also where the next block starts. The count only ever
// covers bytes that are verifiably in the file: once an append fails, the
// file's tail is unknown, so every later append is refused too and the run
// that owns the file has to fail.
class CachedMemory {
public:
    explicit CachedMemory(const std::string& fileName);
    CachedMemory(const CachedMemory&) = delete;
    CachedMemory& operator=(const CachedMemory&) = delete;

    // Appends count bytes; false when they are not all in the file.
    bool flush(const char* data, long long count);
    // The offset at which the next block starts.
    long long totalDataIndex() const { return total; }
    bool hasFailed() const { return failed; }

private:
    bool writeCacheToFile(const char* data, long long count);

    AppLogger* logger;
    std::string fileName;
    long long total = 0;
    bool failed = false;
};
