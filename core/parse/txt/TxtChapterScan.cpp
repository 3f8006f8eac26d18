#include "core/parse/txt/TxtChapterScan.h"

#include "core/parse/txt/TxtChapterConversion.h"
#include "core/parse/txt/TxtLineReader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace {

// Bytes read at a time while looking for the line feed after a cut.
constexpr std::size_t Window = 4096;
// A cancel is looked at after so many lines.
constexpr unsigned CancelLines = 1024;

// The offset after the first line feed at or after from, before limit; limit
// when there is none or the text cannot be read.
std::uint64_t afterLineFeed(int fd, std::uint64_t from, std::uint64_t limit)
{
    char window[Window];
    while (from < limit) {
        const ssize_t got = ::pread(fd, window, Window, static_cast<off_t>(from));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return limit;
        }
        const void* feed = std::memchr(window, '\n', static_cast<std::size_t>(got));
        if (feed != nullptr) {
            const std::uint64_t at = from + static_cast<std::uint64_t>(static_cast<const char*>(feed) - window) + 1;
            return at < limit ? at : limit;
        }
        from += static_cast<std::uint64_t>(got);
    }
    return limit;
}

} // namespace

std::vector<std::uint64_t> TxtChapterScan::pieceStarts(const std::string& path, std::uint64_t size, int count)
{
    std::vector<std::uint64_t> starts{0};
    if (count <= 1) {
        return starts;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return starts;
    }
    const std::uint64_t piece = size / static_cast<std::uint64_t>(count);
    for (int n = 1; n < count; ++n) {
        const std::uint64_t cut = std::max(starts.back(), piece * static_cast<std::uint64_t>(n));
        const std::uint64_t start = afterLineFeed(fd, cut, size);
        if (start < size && start > starts.back()) {
            starts.push_back(start);
        }
    }
    ::close(fd);
    return starts;
}

bool TxtChapterScan::read(const std::string& path, std::uint64_t offset, std::uint64_t length,
                          HeadingTest isHeading, const std::atomic<bool>* cancel)
{
    TxtLineReader in;
    if (!in.open(path, offset, length)) {
        return false;
    }
    // Counted here and stored at the end: the scans of a text's pieces lie
    // side by side, and threads writing to one cache line would wait on
    // each other at every line.
    Sums sums;
    // At the last line start given.
    Sums last;
    int cleanedLines = 0;
    char* data = nullptr;
    std::size_t size = 0;
    unsigned count = 0;
    for (bool textStart = offset == 0; in.next(data, size); textStart = false) {
        if (++count % CancelLines == 0 && cancel != nullptr && cancel->load()) {
            stopped = true;
            return false;
        }
        if (textStart) {
            TxtChapterConversion::skipByteOrderMark(data, size);
        }
        const TxtChapterConversion::LineScan scan = TxtChapterConversion::cleanLine(data, size);
        if (scan.dropped) {
            ++cleanedLines;
        }
        if (size == 0) {
            continue;
        }
        const std::string_view line(data, size);
        // The title and the text lose leading ASCII spaces; the heading test
        // sees them.
        const std::string_view text = TxtChapterConversion::textOf(line);
        if (isHeading(line)) {
            // The line end of a CRLF file is no part of the title.
            const std::string_view title =
                !text.empty() && text.back() == '\r' ? text.substr(0, text.size() - 1) : text;
            found.push_back(LineStart{in.lineOffset(), sums, true, std::string(title)});
            last = sums;
        } else if (sums.lines - last.lines >= CutLines || sums.textBytes - last.textBytes >= CutBytes) {
            found.push_back(LineStart{in.lineOffset(), sums, false, std::string()});
            last = sums;
        }
        sums.textBytes += text.size() + 1;
        sums.documentBytes += TxtChapterConversion::lineBytes(text, scan.markup, false);
        ++sums.lines;
    }
    total = sums;
    cleaned = cleanedLines;
    if (cancel != nullptr && cancel->load()) {
        stopped = true;
        return false;
    }
    return !in.failed();
}
