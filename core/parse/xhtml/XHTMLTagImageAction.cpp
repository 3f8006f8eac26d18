#include "core/parse/xhtml/XHTMLTagImageAction.h"

#include "core/foundation/io/FSManager.h"
#include "core/foundation/log/AppLogger.h"
#include "core/foundation/xml/MiscUtil.h"
#include "core/foundation/zip/ZipEntryCache.h"
#include "core/parse/image/PathService.h"
#include "core/parse/page/BookReader.h"
#include "core/parse/xhtml/XHTMLParser.h"

namespace {

const char* const Tag = "XHTMLTagImageAction";
const TextType ImageKind = 10;

void applySize(const char** attributes, const char* name, TextStyle::Style key, TextStyle& style)
{
    const char* value = XHTMLTagAction::nonEmptyAttribute(attributes, name);
    if (value != nullptr && style.unitStyles.find(key) == style.unitStyles.end()) {
        style.unitStyles.emplace(key, TextStyle::parserValue(value));
    }
}

} // namespace

void XHTMLTagImageAction::applySizeAttributes(const char** attributes, TextStyle& style)
{
    applySize(attributes, "width", TextStyle::WIDTH, style);
    applySize(attributes, "height", TextStyle::HEIGHT, style);
}

void XHTMLTagImageAction::doAtStart(XHTMLParser& parser, const char** attributes)
{
    // An svg image names its picture by xlink:href, or since SVG 2 by href.
    const char* src = XMLParser::attributeValue(attributes, "src");
    for (const char* name : {"xlink:href", "href"}) {
        if (src == nullptr) {
            src = XMLParser::attributeValue(attributes, name);
        }
    }
    if (src == nullptr) {
        return;
    }
    const std::string& base = parser.getFilePathWithOutFileName();
    const std::size_t archiveEnd = base.find_last_of(FSManager::Instance()->fileNameDelimiter());
    if (archiveEnd == std::string::npos) {
        parser.getLogger()->print(Tag, "index < 0");
        return;
    }
    const std::string full = PathService::replaceDirDotAndConcat(base, MiscUtil::decodeHtmlURL(src));
    if (full.empty()) {
        parser.getLogger()->print(Tag, "refused image reference");
        return;
    }
    // The resolved path keeps the chapter's archive prefix; the reference itself
    // holds no delimiter.
    std::string archivePath = base.substr(0, archiveEnd);
    std::string entryPath = full.substr(archiveEnd + 1);
    // Looked up in the archive's own entry table: a name from book content never
    // reaches the plain file system.
    if (ZipEntryCache::getZipEntryCache(archivePath)->getZipEntryHeader(entryPath) == nullptr) {
        return;
    }

    // A line break before the picture goes before it.
    parser.writePendingLineBreaks();
    std::unique_ptr<TextStyle> style = parser.makeStyle();
    applySizeAttributes(attributes, *style);
    if (parser.isCapturing()) {
        auto element = std::make_unique<HtmlElement>(HtmlElement::CommonHtmlType, ImageKind, std::move(style));
        element->imageArchivePath = std::move(archivePath);
        element->imageEntryPath = std::move(entryPath);
        parser.recordElement(std::move(element));
        return;
    }
    BookReader& reader = parser.getReader();
    if (parser.isParagraphClosed()) {
        // Each image met outside a paragraph opens one of its own.
        parser.beginTextParagraph(ImageKind, nullptr);
        parser.setParagraphClosed(true);
    }
    reader.addDataToPageService();
    reader.flushTextBuffer();
    reader.addStyle(style.get(), true);
    reader.addImage(archivePath, entryPath, style.get(), -1, -1);
}

void XHTMLTagImageAction::doAtEnd(XHTMLParser& parser)
{
    parser.endHtmlTagHandler(HtmlElement::CommonEndHtmlType);
}
