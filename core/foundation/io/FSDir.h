#pragma once

#include "core/foundation/io/DirectoryService.h"

// A directory of the plain file system.
class FSDir : public DirectoryService {
public:
    using DirectoryService::DirectoryService;

    std::string delimiter() const override;
};
