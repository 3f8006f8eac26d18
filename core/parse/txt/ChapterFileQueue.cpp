/*
 * Creates chapter files either at once on the calling thread or through a deque that a pool thread
 * and, in finish, the caller empty together. Each file taken from it is written with the mutex
 * released and then counted off; after close, the thread that finds the count at zero writes the
 * last file. Failures are kept with the order their files were given in, so finish can name the
 * earliest. The deque holds mere views of the added texts.
 */
#include "core/parse/txt/ChapterFileQueue.h"

#include "core/foundation/io/FileUtil.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <utility>

ChapterFileQueue::ChapterFileQueue(ParseThreadPool& pool) : pool(pool) {}

ChapterFileQueue::~ChapterFileQueue()
{
    std::string ignored;
    finish(ignored);
}

void ChapterFileQueue::add(std::string path, std::string_view text)
{
    File file{std::move(path), text, given++};
    // Until a pool thread takes the queue, each file looks for a waiting one
    // and is written here when none waits.
    if (!draining && pool.runOnWaiting(group, [this] { writeQueued(); }) == 0) {
        draining = true;
    }
    if (!draining) {
        if (!write(file)) {
            keepFailure(file.path, file.order);
        }
        return;
    }
    std::lock_guard<std::mutex> lock(mutex);
    files.push_back(std::move(file));
    ++unwritten;
    added.notify_one();
}

void ChapterFileQueue::close(std::string path, std::string text)
{
    std::unique_lock<std::mutex> lock(mutex);
    if (!closed) {
        closed = true;
        lastPath = std::move(path);
        lastText = std::move(text);
        added.notify_all();
    }
    writeLastWhenDue(lock);
}

bool ChapterFileQueue::finish(std::string& failedPath)
{
    // Changes nothing when close has run before, so finish may be called again, as the destructor
    // does.
    close();
    writeQueued();
    group.wait();
    std::lock_guard<std::mutex> lock(mutex);
    failedPath = firstFailure;
    return firstFailure.empty();
}

void ChapterFileQueue::writeQueued()
{
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        added.wait(lock, [this] { return !files.empty() || closed; });
        if (files.empty()) {
            return;
        }
        const File file = std::move(files.front());
        files.pop_front();
        lock.unlock();
        const bool written = write(file);
        // The failure is recorded before the count drops, or the last file could be put in place
        // despite it. keepFailure takes the mutex itself, so it must run before the lock is
        // retaken.
        if (!written) {
            keepFailure(file.path, file.order);
        }
        lock.lock();
        --unwritten;
        writeLastWhenDue(lock);
    }
}

void ChapterFileQueue::writeLastWhenDue(std::unique_lock<std::mutex>& lock)
{
    if (!closed || unwritten > 0 || lastPath.empty()) {
        return;
    }
    const std::string path = std::move(lastPath);
    const std::string text = std::move(lastText);
    // An empty path marks the last file as dealt with; a moved-from string is not sure to be
    // empty.
    lastPath.clear();
    if (!firstFailure.empty()) {
        return;
    }
    lock.unlock();
    const bool written = replace(path, text);
    if (!written) {
        // Added files have orders 0 to given - 1, so this one ranks after them.
        keepFailure(path, given);
    }
    lock.lock();
}

void ChapterFileQueue::keepFailure(const std::string& path, std::size_t order)
{
    std::lock_guard<std::mutex> lock(mutex);
    // Two threads finish files out of order.
    if (firstFailure.empty() || order < firstFailureOrder) {
        firstFailure = path;
        firstFailureOrder = order;
    }
}

bool ChapterFileQueue::replace(const std::string& path, std::string_view text)
{
    const std::string temporary = path + ".tmp";
    if (write(File{temporary, text, 0}) && std::rename(temporary.c_str(), path.c_str()) == 0) {
        return true;
    }
    std::remove(temporary.c_str());
    return false;
}

bool ChapterFileQueue::write(const File& file)
{
    const int fd = ::open(file.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        return false;
    }
    const bool written = FileUtil::writeAll(fd, file.text.data(), file.text.size());
    // close runs first so that the descriptor is released after a failed write too.
    return ::close(fd) == 0 && written;
}
