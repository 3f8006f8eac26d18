/*
 * Resolves the link to a sheet path, finds that sheet in the book model and attaches it to the
 * parser. An empty path or an unknown sheet attaches nothing.
 */
#include "core/parse/xhtml/XHTMLTagLinkAction.h"

#include "core/parse/page/BookReader.h"
#include "core/parse/style/BookStyleSheets.h"
#include "core/parse/style/CSSService.h"
#include "core/parse/xhtml/XHTMLParser.h"

void XHTMLTagLinkAction::doAtStart(XHTMLParser& parser, const char** attributes)
{
    const std::string path = CSSService::linkedSheetPath(attributes, parser.getFilePathWithOutFileName());
    if (path.empty()) {
        return;
    }
    if (const BookModel::SelectorMap* sheet = BookStyleSheets::find(*parser.getReader().getBookModel(), path)) {
        parser.addLinkedStyleMap(sheet);
    }
}

void XHTMLTagLinkAction::doAtEnd(XHTMLParser&)
{
}
