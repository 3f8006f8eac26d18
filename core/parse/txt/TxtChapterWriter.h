#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

// Writes one file at a time through a fixed buffer with plain system calls, so
// a chapter of any size costs a few writes and no growing copy of itself.
// The buffer is made at the first open and kept for the next files.
class TxtChapterWriter {
public:
    TxtChapterWriter() = default;
    ~TxtChapterWriter();
    TxtChapterWriter(const TxtChapterWriter&) = delete;
    TxtChapterWriter& operator=(const TxtChapterWriter&) = delete;

    // Creates or truncates the file (closing any open one first); false when
    // that fails.
    bool open(const std::string& filePath);
    void append(std::string_view text);
    // Appends the text with "&", "<" and ">" written as entities.
    void appendEscaped(std::string_view text);
    // Ends the current file: writes what is buffered and closes it. False
    // when any write, the file's creation or its close failed.
    bool close();

    // The text with "&", "<" and ">" written as entities, appended to out.
    static void appendEscaped(std::string& out, std::string_view text);

private:
    void flush();

    int fd = -1;
    std::unique_ptr<char[]> buffer;
    std::size_t used = 0;
    bool failed = false;
    bool started = false;
};
