#include "core/parse/xhtml/XHTMLTagStyleAction.h"

#include "core/parse/style/CSSService.h"
#include "core/parse/xhtml/XHTMLParser.h"

void XHTMLTagStyleAction::doAtStart(XHTMLParser& parser, const char**)
{
    if (parser.getReadingState() != XHTML_READ_STYLE) {
        parser.setStateBeforeStyle(parser.getReadingState());
    }
    parser.setReadingState(XHTML_READ_STYLE);
    parser.getStyleText().clear();
}

void XHTMLTagStyleAction::doAtEnd(XHTMLParser& parser)
{
    if (parser.getReadingState() != XHTML_READ_STYLE) {
        return;
    }
    auto map = std::make_unique<StyleSheetParser::StyleMap>();
    std::unique_ptr<StyleSheetParser::StyleList> styles =
        CSSService().parseString(parser.getStyleText(), parser.getFilePathWithOutFileName(), *map);
    parser.getStyleText().clear();
    parser.addInlineStyleSheet(std::move(map), std::move(styles));
    parser.setReadingState(parser.getStateBeforeStyle());
}
