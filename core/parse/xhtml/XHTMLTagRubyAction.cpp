/*
 * Writes a styled run to the reader. Pending text is flushed before the run starts and again
 * before it ends, so text on either side of a boundary keeps its own kind.
 */
#include "core/parse/xhtml/XHTMLTagRubyAction.h"

#include "core/parse/page/BookReader.h"
#include "core/parse/xhtml/XHTMLParser.h"

namespace {

const TextType RubyKind = 53;

} // namespace

void XHTMLTagRubyAction::doAtStart(XHTMLParser& parser, const char**)
{
    BookReader& reader = parser.getReader();
    reader.addDataToPageService();
    reader.flushTextBuffer();
    reader.startTextType(RubyKind);
    reader.addStyle(parser.makeStyle().get(), true);
}

void XHTMLTagRubyAction::doAtEnd(XHTMLParser& parser)
{
    BookReader& reader = parser.getReader();
    reader.addDataToPageService();
    reader.flushTextBuffer();
    reader.endTextType(RubyKind);
}
