#include "core/parse/txt/TxtLineReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

// A small file is read whole into a buffer of its size; a book in pieces of a
// few pages, each new page touched being a cost of its own.
constexpr std::size_t MaxPiece = 16 * 1024;
constexpr std::size_t MinPiece = 256;

} // namespace

TxtLineReader::~TxtLineReader()
{
    if (fd >= 0) {
        ::close(fd);
    }
}

bool TxtLineReader::open(const std::string& path)
{
    if (!openFile(path)) {
        return false;
    }
    capacity = std::clamp(size + 1, MinPiece, MaxPiece);
    buffer.reset(new char[capacity]);
    return true;
}

bool TxtLineReader::open(const std::string& path, std::uint64_t offset, std::uint64_t length)
{
    if (!openFile(path) || ::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) {
        return false;
    }
    left = length;
    bufferStart = offset;
    lineStart = offset;
    capacity = std::max(MinPiece, static_cast<std::size_t>(std::min<std::uint64_t>(length, MaxPiece - 1)) + 1);
    buffer.reset(new char[capacity]);
    return true;
}

bool TxtLineReader::openFile(const std::string& path)
{
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_size > 0) {
        size = static_cast<std::size_t>(info.st_size);
    }
    return true;
}

bool TxtLineReader::next(char*& line, std::size_t& length)
{
    std::size_t scanned = begin;
    for (;;) {
        char* const start = buffer.get() + begin;
        char* const from = buffer.get() + scanned;
        // The line up to the ending at stop, which is passed over.
        auto take = [&](const char* stop) {
            lineStart = bufferStart + begin;
            line = start;
            length = static_cast<std::size_t>(stop - start);
            begin += length + 1;
            return true;
        };
        char* const feed = static_cast<char*>(std::memchr(from, '\n', end - scanned));
        const std::size_t before = feed ? static_cast<std::size_t>(feed - from) : end - scanned;
        char* const cr = static_cast<char*>(std::memchr(from, '\r', before));
        // A carriage return followed by a line feed stays on its line, as it
        // always has; one followed by anything else ends the line on its own,
        // and so does one that is the file's last byte.
        if (cr && ((cr + 1 < buffer.get() + end && cr[1] != '\n') || (cr + 1 == buffer.get() + end && atEnd))) {
            return take(cr);
        }
        if (feed) {
            return take(feed);
        }
        // A carriage return at the end of what is read is looked at again
        // once the byte after it is there.
        scanned = cr ? static_cast<std::size_t>(cr - buffer.get()) : end;
        if (atEnd || error) {
            if (begin == end) {
                return false;
            }
            lineStart = bufferStart + begin;
            line = start;
            length = end - begin;
            begin = end;
            return true;
        }
        scanned -= begin;
        fill();
    }
}

void TxtLineReader::fill()
{
    if (begin > 0) {
        std::memmove(buffer.get(), buffer.get() + begin, end - begin);
        end -= begin;
        bufferStart += begin;
        begin = 0;
    }
    if (end == capacity) {
        // One line fills the buffer: it grows to hold the line whole.
        const std::size_t larger = capacity * 2;
        std::unique_ptr<char[]> grown(new char[larger]);
        std::memcpy(grown.get(), buffer.get(), end);
        buffer = std::move(grown);
        capacity = larger;
    }
    for (;;) {
        const std::size_t room = static_cast<std::size_t>(std::min<std::uint64_t>(capacity - end, left));
        const ssize_t got = room > 0 ? ::read(fd, buffer.get() + end, room) : 0;
        if (got > 0) {
            end += static_cast<std::size_t>(got);
            left -= static_cast<std::uint64_t>(got);
            return;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        (got == 0 ? atEnd : error) = true;
        return;
    }
}
