#pragma once

#include "core/foundation/model/ResumePoint.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The resume points of a book's content files, saved beside its parse cache
// ("<cache>.resume"), so that a re-layout inside a long content file after a
// later open (which may take its pages from a saved layout and parse no
// file) still begins near the reader's place. Points depend on a file's
// bytes alone: the file is keyed by the book file (path, size, time and
// identity) and names each content file with its size. It is outside input:
// anything that does not read back whole and checked counts as no points,
// and a point is used only where the parse from it comes out as the whole
// file's did (the pipeline checks).
class ResumePointCache {
public:
    // One content file's points.
    struct Block {
        std::string fileName;
        std::uint64_t size = 0;
        std::vector<ResumePoint> points;
    };

    explicit ResumePointCache(const std::string& cacheFilePath);

    // The points saved from the book file at bookPath as it is now, by block;
    // false when there are none, they were made from another file, or the
    // file is damaged.
    bool load(const std::string& bookPath, std::map<int, Block>& blocks) const;
    // Replaces the saved points at once; false when they could not be
    // written, leaving none.
    bool save(const std::string& bookPath, const std::map<int, Block>& blocks) const;

private:
    std::string path;
};
