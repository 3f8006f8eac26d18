#pragma once

#include "core/foundation/xml/XMLParser.h"

#include <string>

// Finds the cover image of an EPUB package. The package is scanned once and
// the first cover hint in document order wins: a manifest item with the
// "cover-image" property, the item the "cover" meta entry names, an item with
// the id "cover", or a guide reference of a cover type. A hint that names a
// page rather than an image is resolved to the page's first image.
class OEBCoverReader : public XMLParser {
public:
    // The cover image's full path inside the book (archive path, delimiter,
    // entry); empty when the package gives no usable hint.
    std::string readCover(const FileService& file);

    void startElementHandler(const char* tag, const char** attributes) override;
    void endElementHandler(const char* tag) override;
    bool processNamespaces() const override;

private:
    enum ReadState {
        ReadNothing = 0,
        ReadMetadata = 1,
        ReadManifest = 2,
        ReadGuide = 3,
    };

    // Takes the href as the candidate and stops the scan; an href that cannot
    // name a file in the book is passed over.
    // mediaType: the manifest item's, null from the guide.
    void takeCandidate(const char* href, const char* mediaType);

    // Folder of the package file; the base of every href.
    std::string directoryPrefix;
    std::string coverCandidate;
    // The manifest declares the candidate a picture, whatever its name.
    bool candidateIsImage = false;
    // Content of the package's "cover" meta entry.
    std::string coverItemId;
    ReadState readState = ReadNothing;
    std::string coverImagePath;
};
