#pragma once

#include "core/foundation/io/OutputStream.h"

#include <cstdio>
#include <string>

// A plain file the core writes block data into. open() appends: the core
// removes a book's stale data files itself before a fresh parse writes them.
class QTFileOutputStream : public OutputStream {
public:
    explicit QTFileOutputStream(const std::string& path);
    ~QTFileOutputStream() override;
    QTFileOutputStream(const QTFileOutputStream&) = delete;
    QTFileOutputStream& operator=(const QTFileOutputStream&) = delete;

    bool open() override;
    // Moves the handle; in append mode writes still go to the end.
    void seek(long offset) override;
    bool write(const char* data, std::size_t length) override;
    bool write(const std::string& text) override;
    bool flush() override;
    // A second close does nothing.
    void close() override;

private:
    std::string path;
    std::FILE* file = nullptr;
};
