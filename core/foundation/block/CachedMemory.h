#pragma once

#include <memory>
#include <string>

class AppLogger;
class OutputStream;

// Appends finished blocks to one block data file and counts the bytes
// appended, which is also where the next block starts. The count only ever
// covers bytes that are verifiably in the file: once an append fails, the
// file's tail is unknown, so every later append is refused too and the run
// that owns the file has to fail.
//
// The file stays open from the first append until the object goes (the end of
// the parse pass), and every append is flushed to the system before it
// counts: readers of the file may read a block as soon as its length is known.
class CachedMemory {
public:
    explicit CachedMemory(const std::string& fileName);
    ~CachedMemory();
    CachedMemory(const CachedMemory&) = delete;
    CachedMemory& operator=(const CachedMemory&) = delete;

    // Appends count bytes; false when they are not all in the file.
    bool flush(const char* data, long long count);
    // The offset at which the next block starts.
    long long totalDataIndex() const { return total; }
    bool hasFailed() const { return failed; }

private:
    bool writeCacheToFile(const char* data, long long count);
    // Opens the file for the whole pass; false unless it holds exactly the
    // bytes counted so far.
    bool openFile();
    void reportSizeMismatch(long long expected);

    AppLogger* logger;
    std::string fileName;
    std::unique_ptr<OutputStream> stream;
    long long total = 0;
    bool failed = false;
};
