/*
 * Reads an XHTML page as a stream of start tags and stops at the first picture it can name. A call
 * of readImage resets the state, then readDocument drives startElementHandler: img and image tags
 * go to takeImage, link tags load style sheets into styleMap, and body looks its class up there.
 * Order matters for the body, since it finds just the sheets linked before it.
 */
#include "core/parse/meta/ImageFinderInXhtml.h"

#include "core/foundation/io/FileService.h"
#include "core/foundation/xml/FullNamePredicate.h"
#include "core/foundation/xml/MiscUtil.h"
#include "core/foundation/xml/XMLNamespace.h"
#include "core/parse/image/PathService.h"

#include <cstring>

bool ImageFinderInXhtml::processNamespaces() const
{
    return true;
}

std::string ImageFinderInXhtml::readImage(const FileService& file)
{
    imagePath.clear();
    directoryPrefix = MiscUtil::htmlDirectoryPrefix(file.path());
    // styleMap points into styles, so the map is emptied before its owners, here and again after
    // the read.
    styleMap.clear();
    styles.clear();
    readDocument(file);
    styleMap.clear();
    styles.clear();
    return imagePath;
}

void ImageFinderInXhtml::takeImage(const char* reference)
{
    // The reference is decoded before it is resolved, so the refusal tests see the real
    // characters; on an empty path parsing goes on to the next picture.
    std::string path = PathService::replaceDirDotAndConcat(directoryPrefix, MiscUtil::decodeHtmlURL(reference));
    if (!path.empty()) {
        imagePath = std::move(path);
        interrupt();
    }
}

void ImageFinderInXhtml::readStyleSheet(const char** attributes)
{
    const std::string path = CSSService::linkedSheetPath(attributes, directoryPrefix);
    if (path.empty()) {
        return;
    }
    if (std::unique_ptr<StyleSheetParser::StyleList> sheet = cssService.parseFile(path, styleMap)) {
        styles.push_back(std::move(sheet));
    }
}

void ImageFinderInXhtml::startElementHandler(const char* tag, const char** attributes)
{
    if (std::strcmp(tag, "img") == 0) {
        if (const char* source = attributeValue(attributes, "src")) {
            takeImage(source);
        }
    } else if (std::strcmp(tag, "image") == 0) {
        static const FullNamePredicate xlinkHref(XMLNamespace::XLink, "href");
        if (const char* source = attributeValue(attributes, xlinkHref)) {
            takeImage(source);
        }
    } else if (std::strcmp(tag, "link") == 0) {
        readStyleSheet(attributes);
    } else if (std::strcmp(tag, "body") == 0) {
        const char* bodyClass = attributeValue(attributes, "class");
        if (bodyClass == nullptr) {
            return;
        }
        // The whole attribute value makes one key: class "cover" looks up ".cover".
        const auto found = styleMap.find(std::string(".") + bodyClass);
        if (found != styleMap.end() && !found->second->backgroundImage.empty()) {
            // Already resolved against the style sheet's folder.
            imagePath = found->second->backgroundImage;
            interrupt();
        }
    }
}
