#pragma once

#include "core/foundation/io/MergedStream.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class FileService;

// The body text of every content file of an EPUB package, in spine order, as
// one byte stream; each file's text is followed by a line feed.
class OEBTextStream : public MergedStream {
public:
    // Reads the package's spine at once.
    explicit OEBTextStream(const FileService& opfFile);

    // The text stream of the next content file, or null after the last one.
    std::shared_ptr<InputStream> nextStream() override;
    // Makes the next nextStream() start again with the first file.
    void resetToStart() override;

private:
    // Folder of the package file; the base of the spine's hrefs.
    std::string directoryPrefix;
    std::vector<std::string> xhtmlFileNames;
    std::size_t nextIndex = 0;
};
