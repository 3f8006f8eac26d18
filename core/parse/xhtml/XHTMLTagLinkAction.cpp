#include "core/parse/xhtml/XHTMLTagLinkAction.h"

#include "core/foundation/text/UnicodeUtil.h"
#include "core/foundation/xml/MiscUtil.h"
#include "core/parse/image/PathService.h"
#include "core/parse/page/BookReader.h"
#include "core/parse/xhtml/XHTMLParser.h"

namespace {

bool hasValue(const char** attributes, const char* name, const char* lowerCaseValue)
{
    const char* value = XMLParser::attributeValue(attributes, name);
    return value != nullptr && UnicodeUtil::toLower(value) == lowerCaseValue;
}

} // namespace

void XHTMLTagLinkAction::doAtStart(XHTMLParser& parser, const char** attributes)
{
    if (!hasValue(attributes, "rel", "stylesheet") || !hasValue(attributes, "type", "text/css")) {
        return;
    }
    const char* href = XMLParser::attributeValue(attributes, "href");
    if (href == nullptr) {
        return;
    }
    const std::string path =
        PathService::replaceDirDotAndConcat(parser.getFilePathWithOutFileName(), MiscUtil::decodeHtmlURL(href));
    if (path.empty()) {
        return;
    }
    std::map<std::string, BookModel::SelectorMap>* cache = parser.getReader().getStyleFileCache();
    const auto sheet = cache->find(path);
    if (sheet != cache->end()) {
        parser.addLinkedStyleMap(&sheet->second);
    }
}

void XHTMLTagLinkAction::doAtEnd(XHTMLParser&)
{
}
