#include "core/parse/xhtml/XHTMLTagBodyAction.h"

#include "core/parse/page/BookReader.h"
#include "core/parse/xhtml/XHTMLParser.h"

#include <mutex>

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
    PerBlock<std::unique_ptr<TextStyle>>* pageStyles = reader.getPageStyleMap();
    const auto pageStyle = pageStyles->find(reader.getBlockIndex());
    if (pageStyle != pageStyles->end()) {
        // Queries copy page styles while a re-layout writes them again.
        std::lock_guard<std::mutex> guard(reader.getBookModel()->getTableLock());
        if (!pageStyle->second) {
            pageStyle->second = std::make_unique<TextStyle>();
        }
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
