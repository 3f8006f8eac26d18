#pragma once

#include <cstddef>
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
    // The file's size, or 0 when it is unknown.
    std::size_t fileSize() const { return size; }
    // The next line in line and length, writable until the next call; false
    // at the end of the file or after a read error.
    bool next(char*& line, std::size_t& length);
    // Whether reading stopped at an error instead of the end of the file.
    bool failed() const { return error; }

private:
    // Moves the unread bytes to the front and reads more after them (growing
    // the buffer when it is full); sets atEnd or error when nothing came.
    void fill();

    int fd = -1;
    std::size_t size = 0;
    std::unique_ptr<char[]> buffer;
    std::size_t capacity = 0;
    std::size_t begin = 0;
    std::size_t end = 0;
    bool atEnd = false;
    bool error = false;
};
