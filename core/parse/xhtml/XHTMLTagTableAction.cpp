/*
 * Opens and closes the layout of a table, while the rows in between write themselves. The start
 * resets the shared table service, works the border attribute into the element's style, leaves the
 * table's paragraph and pushes a frame holding the table that the rows refer to. The end pops that
 * frame, resets the service again and reserves the closing space. The service has one user at a
 * time, so a nested table must leave it alone.
 */
#include "core/parse/xhtml/XHTMLTagTableAction.h"

#include "core/parse/host/ReadAreaConfig.h"
#include "core/parse/page/BookReader.h"
#include "core/parse/xhtml/AttributeNumber.h"
#include "core/parse/xhtml/XHTMLParser.h"
#include "core/parse/xhtml/XHTMLTagItemAction.h"

namespace {

const int SolidBorder = 4;
const char* const BorderColor = "#000000";

void applySide(TextStyle& style, TextStyle::Style widthKey, std::string& color, int& borderStyle, int width)
{
    // Each of the three values is filled in only where it is missing. With border="2" and a top
    // width of 1 px already set, the top stays at 1 px and the other sides get 2 px.
    style.unitStyles.emplace(widthKey, TextStyle::Unit(width, TextStyle::PIXEL));
    if (color.empty()) {
        color = BorderColor;
    }
    if (borderStyle == 0) {
        borderStyle = SolidBorder;
    }
}

} // namespace

void XHTMLTagTableAction::applyBorder(TextStyle& style, int width)
{
    applySide(style, TextStyle::BORDER_TOP_WIDTH, style.borderTopColor, style.borderTopStyle, width);
    applySide(style, TextStyle::BORDER_LEFT_WIDTH, style.borderLeftColor, style.borderLeftStyle, width);
    applySide(style, TextStyle::BORDER_RIGHT_WIDTH, style.borderRightColor, style.borderRightStyle, width);
    applySide(style, TextStyle::BORDER_BOTTOM_WIDTH, style.borderBottomColor, style.borderBottomStyle, width);
}

void XHTMLTagTableAction::doAtStart(XHTMLParser& parser, const char** attributes)
{
    // Returning before the service is touched keeps the widths and heights of the outer table
    // intact.
    if (state.isLayingOutTable()) {
        state.pushSeparator(parser, HtmlCaptureState::TableFrame);
        return;
    }
    // The enclosing item's content so far is written before the table; the
    // item goes on after it without a new number.
    if (HtmlCaptureState::Frame* item = state.top(); item != nullptr && item->kind == HtmlCaptureState::ItemFrame) {
        XHTMLTagItemAction::endItem(parser, state, *item, true);
    }
    BookReader& reader = parser.getReader();
    TableService& tableService = state.getTableService();
    tableService.setDebug(reader.isPageServiceDebug());
    tableService.clear();

    TextStyle* own = parser.getCurrentStyle();
    if (own != nullptr) {
        // The width is dropped and the borders are added before makeStyle, because the resolved
        // style is built from the element's own one.
        own->unitStyles.erase(TextStyle::WIDTH);
        if (const char* border = nonEmptyAttribute(attributes, "border")) {
            applyBorder(*own, AttributeNumber::leading(border));
        }
    }
    const std::unique_ptr<TextStyle> style = parser.makeStyle();
    if (own != nullptr) {
        // A resolved style takes only lengths above 0 from the element itself;
        // border="0" must still reach the block data as 0 px borders.
        for (TextStyle::Style side : {TextStyle::BORDER_TOP_WIDTH, TextStyle::BORDER_LEFT_WIDTH,
                                      TextStyle::BORDER_RIGHT_WIDTH, TextStyle::BORDER_BOTTOM_WIDTH}) {
            if (const TextStyle::Unit* width = own->getUnit(side)) {
                style->unitStyles[side] = *width;
            }
        }
    }
    parser.setInTable(true);
    parser.beginTextParagraph(kind, style.get());
    parser.endParagraph();

    auto table = std::make_unique<HtmlCaptureState::Frame>(HtmlCaptureState::TableFrame);
    table->laidOut = true;
    // Rows keep a plain pointer to this table, so the frame has to stay on the stack until its
    // last row has ended.
    table->table = std::make_unique<HtmlTable>();
    state.push(parser, std::move(table));
}

void XHTMLTagTableAction::doAtEnd(XHTMLParser& parser)
{
    // Without a laid-out table frame to pop, the in-table flag and the service stay as they are.
    if (!state.popLaidOut(parser, HtmlCaptureState::TableFrame)) {
        return;
    }
    BookReader& reader = parser.getReader();
    parser.setInTable(false);
    // Content after the table must not land in its last row.
    if (reader.isParagraphOpen()) {
        parser.endParagraph();
    }
    TableService& tableService = state.getTableService();
    tableService.clear();
    reader.addHeight(reader.getReadAreaConfig()->lineSpace, nullptr);
    tableService.setDebug(false);
}
