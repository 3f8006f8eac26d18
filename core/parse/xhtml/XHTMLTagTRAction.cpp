/*
 * Turns a table row into one paragraph on the page. The start opens that paragraph and pushes a
 * frame, and the cells then put their content into the row's record. The end takes the record out,
 * has the unit widths loaded from the styles of all its cells, writes the cells in order while the
 * table service measures the same content, and reserves the height of the tallest one. The widths
 * must be loaded before the first cell is written, and the service is initialised again for each
 * cell.
 */
#include "core/parse/xhtml/XHTMLTagTRAction.h"

#include "core/foundation/log/AppLogger.h"
#include "core/foundation/text/NumService.h"
#include "core/parse/host/ReadAreaConfig.h"
#include "core/parse/page/BookReader.h"
#include "core/parse/xhtml/XHTMLParser.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace {

const char* const Tag = "XHTMLTagTRAction";
const TextType CellKind = 83;
const TextType CellParagraphKind = 51;
const TextType ImageKind = 10;
const TextType LineBreakKind = 8;
const int RowInset = 10;

// "%f" of a style's font size, whatever the process locale.
std::string fontSizeText(const TextStyle* style)
{
    // A missing style or font size is printed as 0.000000.
    const TextStyle::Unit* size = style != nullptr ? style->getUnit(TextStyle::FONT_SIZE) : nullptr;
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, size != nullptr ? size->value : 0.0,
                                      std::chars_format::fixed, 6);
    return std::string(text, result.ptr);
}

int paddingPixels(const TextStyle* style, TextStyle::Style key, const ReadAreaConfig& config)
{
    const TextStyle::Unit* padding = style != nullptr ? style->getUnit(key) : nullptr;
    // Missing, zero and negative paddings count as 0, so a padding can never make a cell lower
    // than its content.
    if (padding == nullptr || padding->value <= 0) {
        return 0;
    }
    return TextStyle::getValueBySizeUnit(padding->value, padding->unit, config.fontSize, config.scale,
                                         config.fontSize);
}

} // namespace

void XHTMLTagTRAction::doAtStart(XHTMLParser& parser, const char**)
{
    auto row = std::make_unique<HtmlCaptureState::Frame>(HtmlCaptureState::RowFrame);
    HtmlCaptureState::Frame* table = state.top();
    if (table != nullptr && table->kind == HtmlCaptureState::TableFrame && table->laidOut) {
        // The row only borrows the table here, as the table's frame owns it. In the branch below
        // the row's own frame owns the table, and a set row->table later tells the end tag to
        // clear the table service itself.
        row->rowTable = table->table.get();
    } else if (!state.isLayingOutTable() && state.target() == nullptr) {
        // A row outside any table is laid out as a table of its own.
        row->table = std::make_unique<HtmlTable>();
        row->rowTable = row->table.get();
        state.getTableService().clear();
    } else {
        state.pushSeparator(parser, HtmlCaptureState::RowFrame);
        return;
    }
    row->laidOut = true;
    row->rowTable->row = std::make_unique<HtmlTableTR>();
    state.startRow();
    beginRowParagraph(parser, *row->rowTable->row);
    state.push(parser, std::move(row));
}

void XHTMLTagTRAction::doAtEnd(XHTMLParser& parser)
{
    const std::unique_ptr<HtmlCaptureState::Frame> row = state.popLaidOut(parser, HtmlCaptureState::RowFrame);
    if (!row) {
        return;
    }
    // Moving the row out leaves the table without a current row. The cells and their recorded
    // elements are freed when this method returns, so nothing may keep pointers to them.
    const std::unique_ptr<HtmlTableTR> tr = std::move(row->rowTable->row);
    if (tr) {
        layOutRow(parser, *tr);
    }
    // Content after the row (a cell outside any row) must not land in it.
    if (parser.getReader().isParagraphOpen()) {
        parser.endParagraph();
    }
    if (row->table) {
        state.getTableService().clear();
    }
}

void XHTMLTagTRAction::beginRowParagraph(XHTMLParser& parser, HtmlTableTR& row)
{
    const std::unique_ptr<TextStyle> style = parser.makeStyle();
    parser.beginTextParagraph(kind, style.get());
    // The index lets layOutRow tell whether the paragraph open at the end tag is still this one.
    row.paragraph = parser.getReader().getParagraphIndex();
}

void XHTMLTagTRAction::layOutRow(XHTMLParser& parser, HtmlTableTR& row)
{
    BookReader& reader = parser.getReader();
    // A paragraph met in the row outside its cells closed the row's paragraph;
    // the cells go into a row paragraph all the same.
    if (!reader.isParagraphOpen() || reader.getParagraphIndex() != row.paragraph) {
        beginRowParagraph(parser, row);
    }
    const ReadAreaConfig& config = *reader.getReadAreaConfig();
    TableService& tableService = state.getTableService();
    const bool debug = tableService.isDebug();
    AppLogger* logger = parser.getLogger();

    // One entry for each cell, null where a cell has no style, so that position i here is the same
    // cell as index i in the width lookup below.
    std::vector<const TextStyle*> styles;
    styles.reserve(row.cells.size());
    for (const std::unique_ptr<HtmlTableTD>& cell : row.cells) {
        styles.push_back(cell->style.get());
    }
    tableService.loadTableUnitWidth(styles);

    int maxHeight = 0;
    for (std::size_t i = 0; i < row.cells.size(); ++i) {
        HtmlTableTD& cell = *row.cells[i];
        const int unitWidth = tableService.getTableUnitWidth(static_cast<int>(i));
        if (debug) {
            logger->print(Tag, "unit index : ", static_cast<int>(i));
            logger->print(Tag, "unitWidth: ", unitWidth);
            logger->print(Tag, std::string(33, '-'));
        }
        // Declared in the loop body because cellStyle may point into it until the cell's run is
        // ended.
        std::unique_ptr<TextStyle> fallback;
        if (!cell.style) {
            fallback = parser.makeStyle();
        }
        const TextStyle* cellStyle = cell.style ? cell.style.get() : fallback.get();
        reader.startTextType(CellKind);
        reader.addStyle(cellStyle, true);
        // The sum is kept in long long and clamped only for the comparison, so large paddings
        // cannot overflow it. Content of 40 with paddings of 5 and 5 gives 50; beside a cell of 30
        // the maximum stays 50.
        long long tdHeight = layOutCell(parser, cell, unitWidth);
        if (debug) {
            logger->print(Tag, "tdHeight : ", NumService::clampToInt(tdHeight));
        }
        tdHeight += paddingPixels(cellStyle, TextStyle::PADDING_TOP, config);
        if (debug) {
            logger->print(Tag, "add paddingTopValue tdHeight : ", NumService::clampToInt(tdHeight));
        }
        tdHeight += paddingPixels(cellStyle, TextStyle::PADDING_BOTTOM, config);
        if (debug) {
            logger->print(Tag, "add paddingBottomValue tdHeight : ", NumService::clampToInt(tdHeight));
        }
        maxHeight = std::max(maxHeight, NumService::clampToInt(tdHeight));
        if (debug) {
            logger->print(Tag, "td max height : ", maxHeight);
        }
        // Text still in the buffer has to go out before the end of the run, or it would follow the
        // cell instead of standing in it.
        reader.flushTextBuffer();
        reader.endTextType(CellKind);
    }
    // With a highest cell of 50 the row takes 60. The addition is done in long long because
    // maxHeight may already be clamped to the int limit. A row without cells still takes 10.
    row.height = NumService::clampToInt(static_cast<long long>(maxHeight) + RowInset);
    if (debug) {
        logger->print(Tag, "xHTMLParser.htmlTableTR->height : ", row.height);
    }
    reader.addHeight(row.height, nullptr);
}

// Walks the recorded elements once and does two things for each: writes it to the reader and
// reports it to the table service, whose running height is the answer. The two must stay in step,
// since an element written but not reported would leave the reserved height too small. The cell's
// paddings are not included; layOutRow adds them.
int XHTMLTagTRAction::layOutCell(XHTMLParser& parser, HtmlTableTD& cell, int unitWidth)
{
    BookReader& reader = parser.getReader();
    TableService& tableService = state.getTableService();
    const bool debug = tableService.isDebug();
    AppLogger* logger = parser.getLogger();
    const int textWidth = unitWidth - TableService::CellInset;

    // The cell is measured in the lines the reading engine will lay out from
    // what is written here: every text, before or after an image and in every
    // cell paragraph, takes its room.
    tableService.init(textWidth);
    // A cell paragraph's run is open: its end is written once, however many
    // paragraph ends follow.
    bool paragraphOpen = false;
    for (const std::unique_ptr<HtmlElement>& captured : cell.elements) {
        HtmlElement& element = *captured;
        std::unique_ptr<TextStyle> fallback;
        const TextStyle* style = element.style.get();
        // The two end types write no style, so they need no fallback.
        if (style == nullptr && element.type != HtmlElement::ParagraphEndHtmlType &&
            element.type != HtmlElement::CommonEndHtmlType) {
            fallback = parser.makeStyle();
            style = fallback.get();
        }
        switch (element.type) {
        case HtmlElement::ParagraphHtmlType:
            // A paragraph that starts while another is open ends that one first, so kind-51 runs
            // opened by this case never nest.
            if (paragraphOpen) {
                reader.flushTextBuffer();
                reader.endTextType(CellParagraphKind);
            }
            reader.startTextType(CellParagraphKind);
            tableService.startParagraph();
            reader.addStyle(style, true);
            if (!element.data.empty()) {
                if (debug) {
                    logger->print(Tag, "ParagraphHtmlType  htmlElement->data : " + element.data + " fontSize : " +
                                           fontSizeText(style));
                }
                // The result is not needed here: the service adds the text to its running height,
                // which is read at the end of the method.
                tableService.getTableUnitHeight(element.data, style);
                reader.addData(element.data);
            }
            paragraphOpen = true;
            break;
        case HtmlElement::ParagraphEndHtmlType:
            // For a paragraph followed by two ends, the cell's own and the one added at its end
            // tag, the first writes the end of the run and the second does nothing.
            if (paragraphOpen) {
                reader.flushTextBuffer();
                reader.endTextType(CellParagraphKind);
                paragraphOpen = false;
            }
            break;
        case HtmlElement::CommonHtmlType:
            // An element of kind -1 leaves no trace, neither in the output nor in the height.
            if (element.kind == -1) {
                break;
            }
            if (element.kind == ImageKind) {
                reader.startTextType(ImageKind);
                // The image gets the element's own style, which may be null, and not the fallback
                // made above. Without a size in the answer it is measured as a line of height 0.
                const std::optional<ReaderImageSizeHY> size =
                    reader.addImage(element.imageArchivePath, element.imageEntryPath, element.style.get(), textWidth, -1);
                if (debug && size) {
                    logger->print(Tag, "imageSize != nullptr && tdHeight < imageSize->height imageSize->height : ", size->height);
                }
                tableService.addImageLine(size ? size->height : 0);
                break;
            }
            reader.startTextType(element.kind);
            if (element.kind == CellParagraphKind) {
                tableService.startParagraph();
            }
            // A true flag goes before each attribute and a false one closes the list: two
            // attributes give true, first, true, second, false. The false is written for an empty
            // list too.
            for (const auto& [key, value] : element.attributes) {
                reader.addHasAttribute(true);
                reader.addAttribute(key, value);
            }
            reader.addHasAttribute(false);
            reader.addStyle(style, true);
            reader.addData(element.data);
            if (debug) {
                logger->print(Tag, "CommonHtmlType  htmlElement->data : " + element.data + " fontSize : " +
                                       fontSizeText(style));
            }
            tableService.getTableUnitHeight(element.data, style);
            reader.flushTextBuffer();
            reader.endTextType(element.kind);
            // The line is broken only after the run itself has been measured, so the break affects
            // what follows it.
            if (element.kind == LineBreakKind) {
                tableService.breakLine();
            }
            break;
        case HtmlElement::CommonEndHtmlType:
            break;
        }
    }
    // Closes the run when the elements stop inside a paragraph, so that it cannot reach past the
    // cell.
    if (paragraphOpen) {
        reader.flushTextBuffer();
        reader.endTextType(CellParagraphKind);
    }
    return tableService.getCurrentHeight();
}
