#include "core/parse/xhtml/XHTMLTagBodyAction.h"

#include "core/parse/page/BookReader.h"
#include "core/parse/xhtml/XHTMLParser.h"

void XHTMLTagBodyAction::doAtStart(XHTMLParser& parser, const char**)
{
    parser.setReadingState(XHTML_READ_BODY);
    parser.setInBody(true);
    const TextStyle* body = parser.getCurrentStyle();
    if (body == nullptr) {
        return;
    }
    BookReader& reader = parser.getReader();
    // The pipeline makes every block's entry before the passes start; each pass
    // touches only the entries of its own blocks.
    std::map<int, std::unique_ptr<TextStyle>>* pageStyles = reader.getPageStyleMap();
    const auto pageStyle = pageStyles->find(reader.getBlockIndex());
    if (pageStyle != pageStyles->end() && pageStyle->second) {
        pageStyle->second->copyStyle(body);
    }
    reader.addPageStyle(body);
    parser.setParagraphClosed(true);
    parser.markLineStart();
}

void XHTMLTagBodyAction::doAtEnd(XHTMLParser& parser)
{
    parser.setReadingState(XHTML_READ_NOTHING);
}
