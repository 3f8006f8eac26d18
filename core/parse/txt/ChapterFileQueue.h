#pragma once

#include "core/parse/pipeline/ParseThreadPool.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>

// Writes the chapter files a conversion has finished on a thread that waits
// in the parse pool when there is one, so the conversion goes on with the
// next chapters meanwhile; once the queue is closed that thread writes the
// rest, and then the catalog; finish() writes what is still left on the
// caller's thread beside it. Without a waiting thread each file is written at
// once on the caller's. Creating a file costs more than converting its text.
// Files are given by one thread at a time.
class ChapterFileQueue {
public:
    explicit ChapterFileQueue(ParseThreadPool& pool);
    // Waits for the files given.
    ~ChapterFileQueue();
    ChapterFileQueue(const ChapterFileQueue&) = delete;
    ChapterFileQueue& operator=(const ChapterFileQueue&) = delete;

    // Creates or truncates the file at path and writes text to it; the text
    // must stay unchanged until finish().
    void add(std::string path, std::string_view text);
    // No more files come: the pool thread writes what is queued and then
    // returns to the pool, where the parse finds it. Once every file is
    // written, and only if all were, lastText goes to lastPath through a
    // temporary file renamed into place, so that it appears whole or not at
    // all (a catalog marking the files finished). Later calls keep the first
    // last file given.
    void close(std::string lastPath = std::string(), std::string lastText = std::string());
    // Writes what is left and waits until every file given, the last one
    // included, is written. False, with the first path (in the order given,
    // the last file after all others) that could not be written, when any
    // could not.
    bool finish(std::string& failedPath);

private:
    struct File {
        std::string path;
        std::string_view text;
        std::size_t order;
    };
    // Writes one file; false when any of it failed.
    static bool write(const File& file);
    // Writes queued files until none is left once the queue is closed.
    void writeQueued();
    // Writes the last file when the queue is closed and no other file is
    // unwritten, once; lock holds the mutex, and is released meanwhile.
    void writeLastWhenDue(std::unique_lock<std::mutex>& lock);
    // Writes text to path through a temporary file beside it.
    static bool replace(const std::string& path, std::string_view text);
    void keepFailure(const std::string& path, std::size_t order);

    ParseThreadPool& pool;
    ParseThreadPool::Group group;
    std::mutex mutex;
    std::condition_variable added;
    std::deque<File> files;
    // Files given to the pool thread and not yet written.
    std::size_t unwritten = 0;
    std::size_t given = 0;
    std::string lastPath;
    std::string lastText;
    bool draining = false;
    bool closed = false;
    std::string firstFailure;
    std::size_t firstFailureOrder = 0;
};
