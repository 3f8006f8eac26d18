#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

// Writes one file at a time through a fixed buffer with plain system calls, so
// a chapter of any size costs a few writes and no growing copy of itself.
// The buffer is made at the first open and kept for the next files.
//
// A file may instead be gathered in memory, for a caller that writes it
// later and reads it meanwhile: up to a limit, past which the writer creates
// the file after all and streams the rest to it.
class TxtChapterWriter {
public:
    TxtChapterWriter() = default;
    ~TxtChapterWriter();
    TxtChapterWriter(const TxtChapterWriter&) = delete;
    TxtChapterWriter& operator=(const TxtChapterWriter&) = delete;

    // Creates or truncates the file (closing any open one first); false when
    // that fails.
    bool open(const std::string& filePath);
    // Starts the file at path without creating it: its bytes are gathered in
    // document (emptied first) while they stay within limit. Once they would
    // not, the document is emptied into the created file, and the file is
    // written as after open(path).
    void gather(const std::string& path, std::string* document, std::size_t limit);
    // The current file is still whole in its document.
    bool isGathering() const { return document != nullptr; }
    void append(std::string_view text);
    // Appends the text with "&", "<" and ">" written as entities.
    void appendEscaped(std::string_view text);
    // Ends the current file: writes what is buffered and closes it, or leaves
    // a gathered one to the caller. False when any write, the file's creation
    // or its close failed.
    bool close();

    // The text with "&", "<" and ">" written as entities, appended to out.
    static void appendEscaped(std::string& out, std::string_view text);

private:
    void flush();
    // Creates the gathered file and moves the document into it.
    void spill();

    int fd = -1;
    std::unique_ptr<char[]> buffer;
    std::size_t used = 0;
    bool failed = false;
    bool started = false;
    std::string path;
    std::string* document = nullptr;
    std::size_t limit = 0;
};
