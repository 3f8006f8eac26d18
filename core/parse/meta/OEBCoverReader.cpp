/*
 * Scans a package for a cover hint, then turns the hint into an image path. During readDocument,
 * readState follows which section is open and startElementHandler tests the tags that matter
 * there; takeCandidate stores the resolved href and interrupts the parse. Back in readCover the
 * candidate is either the image itself or a page that ImageFinderInXhtml searches. The id from the
 * metadata can match just the manifest items that come after it.
 */
#include "core/parse/meta/OEBCoverReader.h"

#include "core/foundation/io/FileService.h"
#include "core/foundation/xml/MiscUtil.h"
#include "core/foundation/xml/XMLNamespace.h"
#include "core/parse/image/PathService.h"
#include "core/parse/meta/ImageFinderInXhtml.h"

#include <cstring>

namespace {

bool isImageExtension(const std::string& extension)
{
    return extension == "gif" || extension == "jpeg" || extension == "jpg" || extension == "png";
}

bool equals(const char* value, const char* text)
{
    // An absent attribute arrives as null and equals nothing.
    return value != nullptr && std::strcmp(value, text) == 0;
}

} // namespace

bool OEBCoverReader::processNamespaces() const
{
    return true;
}

std::string OEBCoverReader::readCover(const FileService& file)
{
    directoryPrefix = MiscUtil::htmlDirectoryPrefix(file.path());
    readState = ReadNothing;
    coverImagePath.clear();
    coverCandidate.clear();
    candidateIsImage = false;
    // A reader used for a second package must not match the first one's id.
    coverItemId.clear();
    readDocument(file);

    if (coverImagePath.empty() && !coverCandidate.empty()) {
        const FileService candidate(coverCandidate);
        // A declared image type settles it; otherwise the extension decides, so a guide href to
        // "cover.jpg" is the result as it stands, while "cover.xhtml" is searched for a picture.
        if (candidateIsImage || isImageExtension(candidate.extension())) {
            coverImagePath = coverCandidate;
        } else {
            ImageFinderInXhtml finder;
            // Reading the page watches the same cancel as reading the package.
            finder.watchCancel(watchedCancel());
            coverImagePath = finder.readImage(candidate);
        }
    }
    return coverImagePath;
}

void OEBCoverReader::takeCandidate(const char* href, const char* mediaType)
{
    // Resolved like every other reference of the book, so "../" and "./"
    // hrefs still name an entry of the archive.
    std::string path = PathService::replaceDirDotAndConcat(directoryPrefix, MiscUtil::decodeHtmlURL(href));
    // On a refused href the scan is not interrupted, so a later hint can still win.
    if (!path.empty()) {
        coverCandidate = std::move(path);
        // Compares just the six characters of "image/": "image/png" passes,
        // "application/xhtml+xml" does not, and the guide's null counts as not declared.
        candidateIsImage = mediaType != nullptr && std::strncmp(mediaType, "image/", 6) == 0;
        interrupt();
    }
}

void OEBCoverReader::startElementHandler(const char* tag, const char** attributes)
{
    // A section is entered only from ReadNothing, so a section tag met inside another section does
    // not switch the state.
    switch (readState) {
    case ReadNothing:
        if (std::strcmp(tag, "guide") == 0) {
            readState = ReadGuide;
        } else if (std::strcmp(tag, "manifest") == 0) {
            readState = ReadManifest;
        } else if (testTag(XMLNamespace::OpenPackagingFormat, "metadata", tag)) {
            readState = ReadMetadata;
        }
        break;
    case ReadMetadata:
        if (testTag(XMLNamespace::OpenPackagingFormat, "meta", tag) &&
            equals(attributeValue(attributes, "name"), "cover")) {
            if (const char* content = attributeValue(attributes, "content")) {
                coverItemId = content;
            }
        }
        break;
    case ReadManifest:
        if (std::strcmp(tag, "item") == 0) {
            const char* href = attributeValue(attributes, "href");
            if (href == nullptr) {
                break;
            }
            const char* id = attributeValue(attributes, "id");
            // The empty check keeps an item whose id is empty from matching when no cover entry
            // was read.
            if (equals(attributeValue(attributes, "properties"), "cover-image") ||
                (id != nullptr && ((!coverItemId.empty() && coverItemId == id) || std::strcmp(id, "cover") == 0))) {
                takeCandidate(href, attributeValue(attributes, "media-type"));
            }
        }
        break;
    case ReadGuide:
        if (std::strcmp(tag, "reference") == 0) {
            const char* type = attributeValue(attributes, "type");
            const char* href = attributeValue(attributes, "href");
            if (href != nullptr && (equals(type, "cover") || equals(type, "other.ms-coverimage-standard"))) {
                takeCandidate(href, nullptr);
            }
        }
        break;
    }
}

void OEBCoverReader::endElementHandler(const char* tag)
{
    // Only the end tag of the open section leaves it; the ends of items and other children change
    // nothing.
    if ((readState == ReadMetadata && testTag(XMLNamespace::OpenPackagingFormat, "metadata", tag)) ||
        (readState == ReadManifest && std::strcmp(tag, "manifest") == 0) ||
        (readState == ReadGuide && std::strcmp(tag, "guide") == 0)) {
        readState = ReadNothing;
    }
}
