#include "core/parse/xhtml/XHTMLTagLinkAction.h"

#include "core/parse/page/BookReader.h"
#include "core/parse/style/CSSService.h"
#include "core/parse/xhtml/XHTMLParser.h"

void XHTMLTagLinkAction::doAtStart(XHTMLParser& parser, const char** attributes)
{
    const std::string path = CSSService::linkedSheetPath(attributes, parser.getFilePathWithOutFileName());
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
