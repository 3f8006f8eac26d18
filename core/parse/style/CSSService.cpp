#include "core/parse/style/CSSService.h"

#include "core/foundation/io/FSManager.h"
#include "core/foundation/io/FileService.h"
#include "core/foundation/io/InputStream.h"
#include "core/foundation/text/UnicodeUtil.h"
#include "core/foundation/xml/MiscUtil.h"
#include "core/foundation/xml/XMLParser.h"
#include "core/parse/image/PathService.h"

namespace {

// The folder of the sheet at path: up to its last "/", or up to and including
// the archive delimiter for a sheet at the archive's root; "" for a bare name.
std::string sheetDirectory(const std::string& path)
{
    const FSManager* manager = FSManager::Instance();
    const std::size_t archiveDelimiter = path.find_last_of(manager->fileNameDelimiter());
    const std::size_t dirDelimiter = path.rfind(manager->dirDelimiter());
    if (archiveDelimiter != std::string::npos &&
        (dirDelimiter == std::string::npos || archiveDelimiter > dirDelimiter)) {
        return path.substr(0, archiveDelimiter + 1);
    }
    return dirDelimiter == std::string::npos ? std::string() : path.substr(0, dirDelimiter);
}

// Each style of the sheet once, also one that several selectors share. A
// reference that cannot name a file in the book ("none", or one the path
// resolution refuses) leaves the style without an image.
void resolveBackgroundImages(const StyleSheetParser::StyleList& styles, const std::string& directory)
{
    for (const std::unique_ptr<TextStyle>& style : styles) {
        std::string& image = style->backgroundImage;
        if (!image.empty()) {
            image = image == "none" ? std::string() : PathService::replaceDirDotAndConcat(directory, image);
        }
    }
}

} // namespace

std::unique_ptr<StyleSheetParser::StyleList> CSSService::parseFile(const std::string& path,
                                                                   StyleSheetParser::StyleMap& map) const
{
    const std::unique_ptr<InputStream> stream = FileService(path).inputStream();
    if (!stream) {
        return nullptr;
    }
    std::unique_ptr<StyleSheetParser::StyleList> styles = parser.parseStream(stream.get(), map);
    if (styles) {
        resolveBackgroundImages(*styles, sheetDirectory(path));
    }
    return styles;
}

std::unique_ptr<StyleSheetParser::StyleList> CSSService::parseString(const std::string& css,
                                                                     const std::string& directory,
                                                                     StyleSheetParser::StyleMap& map) const
{
    std::unique_ptr<StyleSheetParser::StyleList> styles = parser.parseString(css.data(), css.size(), map);
    if (styles) {
        resolveBackgroundImages(*styles, directory);
    }
    return styles;
}

std::string CSSService::linkedSheetPath(const char** attributes, const std::string& directory)
{
    const char* rel = XMLParser::attributeValue(attributes, "rel");
    const char* type = XMLParser::attributeValue(attributes, "type");
    const char* href = XMLParser::attributeValue(attributes, "href");
    const char* media = XMLParser::attributeValue(attributes, "media");
    if (rel == nullptr || type == nullptr || href == nullptr || UnicodeUtil::toLower(rel) != "stylesheet" ||
        UnicodeUtil::toLower(type) != "text/css" || (media != nullptr && !StyleSheetParser::mediaApplies(media))) {
        return std::string();
    }
    return PathService::replaceDirDotAndConcat(directory, MiscUtil::decodeHtmlURL(href));
}
