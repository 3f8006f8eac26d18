#pragma once

#include "core/parse/meta/OPFReader.h"

#include <string>

// Collects the Dublin Core identifiers of an EPUB package's metadata.
class OEBSimpleIdReader : public OPFReader {
public:
    // The non-empty identifiers in document order, separated by single
    // spaces; empty when there are none or the package cannot be read.
    std::string readId(const FileService& file);

    void startElementHandler(const char* tag, const char** attributes) override;
    void endElementHandler(const char* tag) override;
    void characterDataHandler(const char* text, std::size_t length) override;

private:
    enum ReadState {
        ReadNothing = 0,
        ReadMetadata = 1,
        ReadIdentifier = 2,
    };

    ReadState readState = ReadNothing;
    std::string buffer;
    std::string identifiers;
};
