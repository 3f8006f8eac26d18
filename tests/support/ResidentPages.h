#pragma once

#include <string>

// This process's resident memory as its page map (/proc/self/pagemap) tells
// it: a page counts from its first use until the process gives it back or the
// system takes it. Both figures are in bytes, whole pages, and -1 when the
// process's maps cannot be read.
class ResidentPages {
public:
    // The resident part of [begin, end).
    static long long bytes(const void* begin, const void* end);
    // The resident part of every mapping of the file.
    static long long ofFile(const std::string& path);
};
