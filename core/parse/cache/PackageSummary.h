#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What an open of an EPUB needs of its package before the first page: the
// package file, its table of contents entry, what reading it lost, the
// content files in reading order, the book's language, the style sheets and each content file's
// size.
struct PackageSummary {
    std::string packagePath;
    std::string ncxHref;
    std::string navHref;
    std::string readProblem;
    // The package's dc:language.
    std::string language;
    std::vector<std::string> htmlFileNames;
    std::vector<std::string> styleSheetPaths;
    std::vector<std::uint64_t> blockSizes;
};
