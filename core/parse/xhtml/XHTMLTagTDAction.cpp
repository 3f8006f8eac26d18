#include "core/parse/xhtml/XHTMLTagTDAction.h"

#include "core/parse/page/BookReader.h"
#include "core/parse/xhtml/AttributeNumber.h"
#include "core/parse/xhtml/XHTMLParser.h"

namespace {

const TextType HeaderCell = 81;
const int Bold = 1;

} // namespace

void XHTMLTagTDAction::doAtStart(XHTMLParser& parser, const char** attributes)
{
    const HtmlCaptureState::Frame* row = state.top();
    if (row == nullptr || row->kind != HtmlCaptureState::RowFrame || !row->laidOut ||
        state.rowFull(row->rowTable->row->cells.size())) {
        state.pushSeparator(parser, HtmlCaptureState::CellFrame);
        return;
    }
    auto td = std::make_unique<HtmlTableTD>();
    td->style = parser.makeStyle();
    TextStyle& style = *td->style;
    // A width from the style sheets wins over the attribute.
    if (const char* width = nonEmptyAttribute(attributes, "width")) {
        style.unitStyles.emplace(TextStyle::WIDTH, TextStyle::parserValue(width));
    }
    if (const char* align = nonEmptyAttribute(attributes, "align")) {
        style.textAlignment = TextStyle::getTextAlignment(align);
    }
    if (const char* colspan = nonEmptyAttribute(attributes, "colspan")) {
        style.colspan = AttributeNumber::leading(colspan);
    }
    if (const char* rowspan = nonEmptyAttribute(attributes, "rowspan")) {
        style.rowspan = AttributeNumber::leading(rowspan);
    }
    if (cellKind == HeaderCell) {
        style.fontWeight = Bold;
    }
    auto cell = std::make_unique<HtmlCaptureState::Frame>(HtmlCaptureState::CellFrame);
    cell->laidOut = true;
    cell->target = &td->elements;
    row->rowTable->row->cells.push_back(std::move(td));
    state.push(parser, std::move(cell));
}

void XHTMLTagTDAction::doAtEnd(XHTMLParser& parser)
{
    // Every cell ends with a paragraph end, also after one of its own: the
    // row's layout counts the height of each paragraph at the end that follows it.
    if (const std::unique_ptr<HtmlCaptureState::Frame> cell = state.popLaidOut(parser, HtmlCaptureState::CellFrame)) {
        if (cell->target != nullptr) {
            cell->target->push_back(std::make_unique<HtmlElement>(HtmlElement::ParagraphEndHtmlType));
        } else if (parser.getReader().isParagraphOpen()) {
            // A cell over the bound went on as plain paragraphs (its recording
            // ends with a paragraph end already).
            parser.endParagraph();
        }
    }
}
