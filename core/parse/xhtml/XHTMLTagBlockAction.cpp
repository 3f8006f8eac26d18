/*
 * Sets a block's content apart from the text around it, with one check at both ends.
 */
#include "core/parse/xhtml/XHTMLTagBlockAction.h"

#include "core/parse/xhtml/XHTMLParser.h"

#include <algorithm>
#include <iterator>

bool XHTMLTagBlockAction::serves(std::string_view tag)
{
    return std::find(std::begin(Tags), std::end(Tags), tag) != std::end(Tags);
}

namespace {

void startLine(XHTMLParser& parser)
{
    // Queuing a break clears this flag, so an empty block after text queues one, not two.
    if (parser.hasTextSinceLineStart()) {
        parser.breakLineBeforeNextText();
    }
}

}  // namespace

void XHTMLTagBlockAction::doAtStart(XHTMLParser& parser, const char**) { startLine(parser); }

void XHTMLTagBlockAction::doAtEnd(XHTMLParser& parser) { startLine(parser); }
