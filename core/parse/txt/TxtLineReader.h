#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// Reads a file's lines in large pieces with plain system calls: no stream
// object, no copy of each line. Lines end at a line feed, or at a carriage
// return not followed by one (old Mac files); the ending is not part of the
// line, except the carriage return of a CR LF pair, which is. A last line
// without an ending is a line unless it is empty (as std::getline reads
// them). A line longer than the buffer grows it.
class TxtLineReader {
public:
    TxtLineReader() = default;
    ~TxtLineReader();
    TxtLineReader(const TxtLineReader&) = delete;
    TxtLineReader& operator=(const TxtLineReader&) = delete;

    // False when the file cannot be opened.
    bool open(const std::string& path);
    // Reads only the length bytes from offset on, as if they were the whole
    // file: false when the file cannot be opened or the offset reached.
    bool open(const std::string& path, std::uint64_t offset, std::uint64_t length);
    // The file's size, or 0 when it is unknown.
    std::size_t fileSize() const { return size; }
    // Where the line last given by next starts in the file.
    std::uint64_t lineOffset() const { return lineStart; }
    // The next line in line and length, writable until the next call; false
    // at the end of the file or after a read error.
    bool next(char*& line, std::size_t& length);
    // Whether reading stopped at an error instead of the end of the file.
    bool failed() const { return error; }

private:
    // Moves the unread bytes to the front and reads more after them (growing
    // the buffer when it is full); sets atEnd or error when nothing came.
    void fill();

    // Opens the file, and sizes the buffer for the bytes to read.
    bool openFile(const std::string& path);

    int fd = -1;
    std::size_t size = 0;
    // The bytes still to read, and the file offset of the buffer's first byte.
    std::uint64_t left = UINT64_MAX;
    std::uint64_t bufferStart = 0;
    std::uint64_t lineStart = 0;
    std::unique_ptr<char[]> buffer;
    std::size_t capacity = 0;
    std::size_t begin = 0;
    std::size_t end = 0;
    bool atEnd = false;
    bool error = false;
};
