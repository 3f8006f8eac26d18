#include "core/parse/txt/FileCode.h"

#include "core/foundation/text/UnicodeUtil.h"

#include <cstdio>
#include <memory>

namespace {

constexpr int LineBufferSize = 3000;
constexpr int ProbedLineCount = 5;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Reads one line into buffer: at most LineBufferSize - 1 bytes up to (not
// including) the line feed, then a zero byte. A line too long for the buffer
// stops all further reading, so the lines after it count as empty.
void readLine(std::FILE* file, char* buffer, bool& stopped)
{
    int used = 0;
    if (!stopped) {
        int c = 0;
        while (used < LineBufferSize - 1 && (c = std::getc(file)) != EOF && c != '\n') {
            buffer[used++] = static_cast<char>(c);
        }
        if (used == LineBufferSize - 1) {
            c = std::getc(file);
            stopped = c != EOF && c != '\n';
        }
    }
    buffer[used] = '\0';
}


} // namespace

std::string FileCode::checkFileCode(const std::string& path)
{
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        return "None";
    }
    char lines[ProbedLineCount][LineBufferSize];
    bool stopped = false;
    readLine(file.get(), lines[0], stopped);
    const unsigned char* first = reinterpret_cast<const unsigned char*>(lines[0]);
    if (first[0] == 0xFE && first[1] == 0xFF) {
        return "UTF16BE";
    }
    if (first[0] == 0xFF && first[1] == 0xFE) {
        return "UTF16";
    }
    if (first[0] == 0xEF && first[1] == 0xBB && first[2] == 0xBF) {
        return "UTF-8";
    }
    for (int i = 1; i < ProbedLineCount; ++i) {
        readLine(file.get(), lines[i], stopped);
    }
    for (const char* line : lines) {
        if (!isUtf8(line)) {
            return "ANSI";
        }
    }
    return "UTF-8";
}

bool FileCode::isUtf8(const char* text)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != '\0' && *p != '\n') {
        int continuations = 0;
        if ((*p & 0xE0) == 0xC0) {
            continuations = 1;
        } else if ((*p & 0xF0) == 0xE0) {
            continuations = 2;
        } else if (*p >= 0x80) {
            return false;
        }
        ++p;
        for (int i = 0; i < continuations; ++i, ++p) {
            // A zero byte or line feed is no continuation, so the walk never
            // passes the end of the text.
            if (!UnicodeUtil::isContinuation(*p)) {
                return false;
            }
        }
    }
    return true;
}
