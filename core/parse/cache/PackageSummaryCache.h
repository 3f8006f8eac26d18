#pragma once

#include "core/parse/cache/PackageSummary.h"

#include <string>

// The package summary of a book saved beside its parse cache ("<cache>.package").
// An open that finds one made from the same book file (path, size, time and
// identity) takes it instead of reading the book's zip directory and package:
// on a long book both grow with its length, and a second open's first page
// should not. The file is outside input: anything that does not read back
// whole and checked counts as no summary.
class PackageSummaryCache {
public:
    explicit PackageSummaryCache(const std::string& cacheFilePath);

    // The summary saved from the book file at bookPath as it is now; false
    // when there is none, it was made from another file or it is damaged.
    bool load(const std::string& bookPath, PackageSummary& summary) const;
    // Replaces the saved summary at once (written aside, then renamed); false
    // when it could not be written, leaving none.
    bool save(const std::string& bookPath, const PackageSummary& summary) const;

private:
    std::string path;
};
