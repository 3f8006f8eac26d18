#pragma once

#include <QString>

#include <functional>

// Mappings of a font file in this process (/proc/self/maps). The toolkit
// opens a face per thread that uses a font; a face opened from the file maps
// the file anew, one read from a registered mapping maps nothing.
class FontFileMappings {
public:
    // The file's mappings now; -1 when the process's maps cannot be read.
    static int count(const QString& path);
    // The file's mappings while each of `threads` threads, having run
    // work(its index), still holds its faces: a thread's faces go when it ends.
    static int whileThreadsHold(const QString& path, int threads, const std::function<void(int index)>& work);
};
