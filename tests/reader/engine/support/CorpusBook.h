#pragma once

#include "tests/support/Corpus.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <string>

// The book as a reader gets it from the library: a "-gbk.txt" book (the
// corpus's Chinese TXT) re-encoded to UTF-8 into folder; any other path as it
// is. "" when the re-encoding fails.
inline std::string utf8Book(const std::string& path, const TempDir& folder)
{
    const std::string suffix = "-gbk.txt";
    if (path.size() <= suffix.size() || path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return path;
    }
    const std::string utf8 = Corpus::utf8FromGbk(TempDir::read(path));
    const std::string name = std::filesystem::path(path).filename().string();
    return utf8.empty() ? std::string() : folder.write(name.substr(0, name.size() - suffix.size()) + ".txt", utf8);
}
