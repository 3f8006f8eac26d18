/*
 * Text gathers in a fixed buffer that goes to the file when full or at close. A failed write shows
 * only in close's result: until then a flag makes later flushes discard their bytes. Both escaping
 * methods share one splitter and differ only in where its pieces go.
 */
#include "core/parse/txt/TxtChapterWriter.h"

#include "core/foundation/io/FileUtil.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t Capacity = 16 * 1024;

// Hands the text to sink in pieces: runs without a special character and the
// entity of each special one.
template <typename Sink>
void escapeInto(std::string_view text, Sink&& sink)
{
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::string_view entity;
        switch (text[i]) {
        case '&': entity = "&amp;"; break;
        case '<': entity = "&lt;"; break;
        case '>': entity = "&gt;"; break;
        default: continue;
        }
        // "a<b" gives "a", "&lt;" and "b"; two special characters in a row give an empty run
        // between them.
        sink(text.substr(start, i - start));
        sink(entity);
        start = i + 1;
    }
    sink(text.substr(start));
}

} // namespace

TxtChapterWriter::~TxtChapterWriter()
{
    close();
}

bool TxtChapterWriter::open(const std::string& filePath)
{
    close();
    // Set before creation is tried, so that the close after a failed one clears the failed flag
    // instead of leaving it to the next file.
    started = true;
    fd = ::open(filePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        failed = true;
        return false;
    }
    if (!buffer) {
        buffer.reset(new char[Capacity]);
    }
    return true;
}

void TxtChapterWriter::append(std::string_view text)
{
    if (fd < 0) {
        return;
    }
    while (!text.empty()) {
        if (used == Capacity) {
            flush();
        }
        const std::size_t piece = std::min(text.size(), Capacity - used);
        std::memcpy(buffer.get() + used, text.data(), piece);
        used += piece;
        text.remove_prefix(piece);
    }
}

void TxtChapterWriter::appendEscaped(std::string_view text)
{
    escapeInto(text, [this](std::string_view piece) { append(piece); });
}

void TxtChapterWriter::appendEscaped(std::string& out, std::string_view text)
{
    escapeInto(text, [&out](std::string_view piece) { out.append(piece); });
}

void TxtChapterWriter::flush()
{
    if (!failed && !FileUtil::writeAll(fd, buffer.get(), used)) {
        failed = true;
    }
    // Emptied even after a failure, or append would find no room and loop forever.
    used = 0;
}

bool TxtChapterWriter::close()
{
    // A second close in a row returns false, even when the first succeeded.
    if (!started) {
        return false;
    }
    if (fd >= 0) {
        flush();
        if (::close(fd) != 0) {
            failed = true;
        }
        fd = -1;
    }
    const bool written = !failed;
    started = false;
    failed = false;
    used = 0;
    return written;
}
