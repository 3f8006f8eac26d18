#pragma once

#include "core/foundation/io/DirectoryService.h"

// The entries of a zip archive seen as a directory; the path is the archive's.
class ZipDir : public DirectoryService {
public:
    using DirectoryService::DirectoryService;

    // Appends the archive's entry names (from the registered entry table).
    void collectFiles(std::vector<std::string>& names, bool includeSymlinks) override;
    // The manager's archive delimiter.
    std::string delimiter() const override;
};
