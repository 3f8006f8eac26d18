/*
 * Cleans path text and moves whole buffers through POSIX descriptors, keeping no state between
 * calls. normalizeUnixPath works on a copy: it strips leading "./", folds parent segments, then
 * collapses what is left, and the last two steps can also be called alone on a path that must keep
 * its root. The four read and write functions share two loops, writeFully and readFully, which
 * take the system call as a lambda and differ only in whether the running count is added to a file
 * offset.
 */
#include "core/foundation/io/FileUtil.h"

#include "core/foundation/log/AppLogger.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

bool endsWith(const std::string& text, const std::string& ending)
{
    return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

// Searching again from the replaced spot also folds overlapping runs ("/././").
void replaceAll(std::string& text, const std::string& from, const std::string& to)
{
    // The replacement must not contain the searched text, or the loop would find it again and
    // never end.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
        text.replace(at, from.size(), to);
    }
}

} // namespace

std::string FileUtil::normalizeUnixPath(const std::string& path)
{
    std::string result = path;
    // Removing one prefix can expose another: "././a" becomes "a".
    while (result.size() > 1 && result.compare(0, 2, "./") == 0) {
        result.erase(0, 2);
    }
    foldParentSegments(result, false);
    collapseDotsAndSlashes(result);
    return result;
}

void FileUtil::foldParentSegments(std::string& path, bool keepRoot)
{
    // a/b/../c -> a/c; b/../c -> c
    for (std::size_t dots = path.find("/../"); dots != std::string::npos; dots = path.find("/../")) {
        // Above the root there is nothing to drop, so only "../" goes: "/../a" becomes "/a".
        if (dots == 0 && keepRoot) {
            path.erase(1, 3);
            continue;
        }
        // With dots at 0, dots - 1 would wrap round and rfind would search the whole path.
        const std::size_t slash = dots == 0 ? std::string::npos : path.rfind('/', dots - 1);
        if (slash != std::string::npos) {
            // For "a/b/../c", dots is 3 and slash is 1, so five characters go and "a/c" stays. The
            // search then starts over, because a fold can leave an earlier match: "a/b/../../c"
            // becomes "a/../c", then "c".
            path.erase(slash, dots + 3 - slash);
        } else {
            path.erase(0, dots + 4);
        }
    }
    // a/b/.. -> a; b/.. -> empty
    if (endsWith(path, "/..")) {
        const std::size_t end = path.size() - 3;
        const std::size_t slash = end == 0 ? std::string::npos : path.rfind('/', end - 1);
        // A slash at 0 is the root itself, so "/a/.." takes the other branch, where keepRoot
        // chooses between "/" and empty.
        if (slash != std::string::npos && slash != 0) {
            path.erase(slash);
        } else {
            path = keepRoot && path[0] == '/' ? "/" : "";
        }
    }
}

void FileUtil::collapseDotsAndSlashes(std::string& path)
{
    replaceAll(path, "/./", "/");
    while (path.size() > 1 && endsWith(path, "/.")) {
        path.erase(path.size() - 2);
    }
    // Comes last because the first step can leave a double slash: "a/.//b" is "a//b" by now and
    // "a/b" after this.
    replaceAll(path, "//", "/");
}

// The code arrives as a value, so output made here cannot alter what is reported by overwriting
// errno.
void FileUtil::reportOpenFailure(const AppLogger& logger, const char* tag, int error)
{
    std::printf("open fail errno = %d reason = %s \n", error, std::strerror(error));
    logger.print(tag, std::string("open fail reason = ") + std::strerror(error) + " errno = ", error);
}

namespace {

// Hands write the rest of data, with how much is written, until all of it is
// or write fails; write answers as write(2) does.
template <typename Write>
bool writeFully(const char* data, std::size_t size, Write write)
{
    std::uint64_t done = 0;
    while (size > 0) {
        const ssize_t count = write(data, size, done);
        // A signal came before any byte moved, so the same request is repeated.
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            // A zero count sets no errno, so one is supplied here; trying again could loop
            // forever.
            if (count == 0) {
                errno = EIO;
            }
            return false;
        }
        data += count;
        size -= static_cast<std::size_t>(count);
        done += static_cast<std::uint64_t>(count);
    }
    return true;
}

// Hands read the rest of data, with how much is read, until all of it is or
// read reaches the end or fails; read answers as read(2) does.
template <typename Read>
std::size_t readFully(char* data, std::size_t size, Read read)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t count = read(data + done, size - done, done);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        // End of file and error both stop here with the count so far: asking for 10 bytes of a
        // 6-byte file returns 6.
        if (count <= 0) {
            break;
        }
        done += static_cast<std::size_t>(count);
    }
    return done;
}

} // namespace

bool FileUtil::writeAt(int fd, const char* data, std::size_t size, std::uint64_t offset)
{
    // pwrite leaves the descriptor's own position alone, so the offset must advance by done after
    // a partial write.
    return writeFully(data, size, [fd, offset](const char* rest, std::size_t left, std::uint64_t done) {
        return ::pwrite(fd, rest, left, static_cast<off_t>(offset + done));
    });
}

bool FileUtil::writeAll(int fd, const char* data, std::size_t size)
{
    return writeFully(data, size,
                      [fd](const char* rest, std::size_t left, std::uint64_t) { return ::write(fd, rest, left); });
}

std::size_t FileUtil::readAt(int fd, char* data, std::size_t size, std::uint64_t offset)
{
    return readFully(data, size, [fd, offset](char* rest, std::size_t left, std::size_t done) {
        return ::pread(fd, rest, left, static_cast<off_t>(offset + done));
    });
}

std::size_t FileUtil::readAll(int fd, char* data, std::size_t size)
{
    return readFully(data, size, [fd](char* rest, std::size_t left, std::size_t) { return ::read(fd, rest, left); });
}
