#pragma once

#include "core/foundation/io/FSDir.h"

// A folder on disk, listed through the POSIX directory functions.
class UnixFSDir : public FSDir {
public:
    using FSDir::FSDir;

    // Appends the folder's item names ("." and ".." left out); symbolic links
    // only when includeSymlinks is set. A folder that cannot be read adds nothing.
    void collectFiles(std::vector<std::string>& names, bool includeSymlinks) override;
    std::string delimiter() const override;
};
