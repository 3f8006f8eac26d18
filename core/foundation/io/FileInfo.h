#pragma once

#include <cstdint>

// What the file-system manager knows about a path; all false or 0 for a path
// that does not exist.
struct FileInfo {
    bool exists = false;
    bool isDirectory = false;
    std::uint64_t size = 0;
    // Seconds since 1970.
    std::int64_t lastModified = 0;
};
