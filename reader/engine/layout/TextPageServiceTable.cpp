/*
 * Lays out table rows in two passes. The column widths are read from a table's first usable row
 * into columnWidths; handleTR then turns a row paragraph into cells with broken lines, x counted
 * from the row's left, and returns the row's height. arrangeTableRow later moves those areas to
 * their place on the page, once the line has its top and bottom. tableRows and columnWidths carry
 * over from row to row, so startTable clears them for a new table, and rows must come in order for
 * a rowspan to continue.
 */
#include "reader/engine/layout/TextPageService.h"

#include "core/foundation/model/ReaderImageSizeHY.h"
#include "core/foundation/text/UnicodeUtil.h"
#include "core/parse/page/CellLineBreaker.h"
#include "reader/engine/api/AbstractReadService.h"
#include "reader/engine/config/ConfigCoreService.h"
#include "reader/engine/element/TextControlElement.h"
#include "reader/engine/element/TextImageElement.h"
#include "reader/engine/element/TextWordElement.h"
#include "reader/engine/layout/ElementArea.h"
#include "reader/engine/layout/TableRow.h"
#include "reader/engine/layout/TableUnit.h"
#include "reader/engine/layout/TextDirection.h"
#include "reader/engine/layout/TextLine.h"
#include "reader/engine/layout/TextPage.h"
#include "reader/engine/paragraph/TextParagraphService.h"
#include "reader/engine/parse/ParseFinishData.h"
#include "reader/engine/style/QTTextStyle.h"

#include <algorithm>

namespace {

// The direction a cell reads in: its style's, else that of its first
// strongly directed character.
enum class Direction { None, LeftToRight, RightToLeft };

// Any nonzero style direction other than right-to-left counts as left-to-right. None is left for a
// cell without a strongly directed character; arrangeTableRow tests only for RightToLeft, so such
// a cell is set from the left.
Direction directionOf(const TableUnit& unit)
{
    if (unit.style != nullptr && unit.style->direction != 0) {
        return unit.style->direction == TextStyle::DirectionRightToLeft ? Direction::RightToLeft
                                                                         : Direction::LeftToRight;
    }
    for (const std::vector<ElementArea*>& cellLine : unit.cellLines) {
        for (const ElementArea* a : cellLine) {
            const CharDirection::Kind kind = TextDirection::kindOf(a);
            if (kind == CharDirection::Left || kind == CharDirection::Right) {
                return kind == CharDirection::Right ? Direction::RightToLeft : Direction::LeftToRight;
            }
        }
    }
    return Direction::None;
}

// Kept free at each side of a cell and between its lines. narrowestCell, the breaking width in
// handleTR and the placing in arrangeTableRow all count on the same value.
constexpr int CellSpacing = 5;
constexpr int TableKind = 80;
constexpr int RowKind = 82;
constexpr int CellKind = 83;
constexpr int CaptionKind = 84;
constexpr int CellParagraphKind = 51;
constexpr int LineBreakKind = 8;
constexpr int AlignLeft = 1;
constexpr int AlignRight = 2;
constexpr int AlignCenter = 3;

int controlKind(const TextElement* e)
{
    return e != nullptr && e->elementType() == TextElement::Control
               ? static_cast<const TextControlElement*>(e)->getCode()
               : -1;
}

// Gives -1 for a null or empty paragraph too, so a caller that must tell these from a paragraph
// opening with text tests for them itself, as loadTableUnitWidthByParagraphIndex does.
int firstKind(TextParagraphService* p)
{
    return p == nullptr || p->getParagraphElementCount() == 0 ? -1 : controlKind(p->getElement(0));
}

}  // namespace

// Gives 0 when the style has no width that counts, and callers then give the column a share.
// EM_100 widths are taken of the reading font's size, other units of the readable width.
int TextPageService::cellWidth(const QTTextStyle* style) const
{
    // A width in px counts as no width; the core's table layout reads it so.
    if (style == nullptr || style->width.unit <= TextStyle::PIXEL) {
        return 0;
    }
    const int base = style->width.unit == TextStyle::EM_100 ? area.fontSize : area.readWidth;
    return getAttributeValue(&style->width, base);
}

int TextPageService::narrowestCell() const
{
    // As the paginator: a column keeps room for one character of the reading
    // font, even when given widths leave the others less than nothing.
    return std::max(area.fontSize, 1) + 2 * CellSpacing;
}

// The room the sized cells leave, split evenly among the others: with a readWidth of 600 and three
// cells, one of them 200 wide, each of the other two gets (600 - 200) / 2 = 200. With no unsized
// cell there is nothing to divide by, and the narrowest width is returned.
int TextPageService::rowShare(TextParagraphService* row) const
{
    int cells = 0;
    int sized = 0;
    int given = 0;
    const int n = static_cast<int>(row->getParagraphElementCount());
    for (int i = 0; i + 1 < n; ++i) {
        if (controlKind(row->getElement(i)) == CellKind) {
            ++cells;
            const int w = cellWidth(row->getElement(i + 1)->getTextStyle());
            sized += w > 0 ? 1 : 0;
            given += w;
        }
    }
    return cells > sized ? std::max((area.readWidth - given) / (cells - sized), narrowestCell()) : narrowestCell();
}

// Clearing the rows restarts the row numbers at 0 and keeps a rowspan of the last table from
// running on into this one.
void TextPageService::startTable(TextParagraphService* table)
{
    tableRows.clear();
    columnWidths.clear();
    Position first(table->getBlockIndex(), table->getParagraphIndex() + 1, 0);
    loadTableUnitWidthByParagraphIndex(&first);
}

// Works from any row of a table: walks back to the nearest table mark in the block, or to the
// block's start if there is none. Nothing is cleared, so columns already known keep their widths.
void TextPageService::loadTableUnitWidth(TextParagraphService* row)
{
    int index = row->getParagraphIndex();
    for (; index >= 0; --index) {
        Position at(row->getBlockIndex(), index, 0);
        if (firstKind(load(&at)) == TableKind) {
            break;
        }
    }
    Position first(row->getBlockIndex(), index < 0 ? 0 : index + 1, 0);
    loadTableUnitWidthByParagraphIndex(&first);
}

// Takes the widths from the first row with content, stepping over a leading caption and row marks
// with two elements or fewer. An empty paragraph or any other control ends the search and leaves
// columnWidths as it was.
void TextPageService::loadTableUnitWidthByParagraphIndex(Position* first)
{
    const int block = first->getBlockIndex();
    int index = first->getParagraphIndex();
    Position at(block, index, 0);
    TextParagraphService* p = load(&at);
    if (p == nullptr || p->getParagraphElementCount() == 0) {
        return;
    }
    if (firstKind(p) == CaptionKind) {
        ++index;
    }
    ParseFinishData* data = service->getParseFinishData();
    const int paragraphs = data == nullptr ? 0 : data->getParagraphCountInBlock(block);
    TextParagraphService* row = nullptr;
    for (; index < paragraphs && row == nullptr; ++index) {
        Position next(block, index, 0);
        p = load(&next);
        if (p == nullptr || p->getParagraphElementCount() == 0) {
            return;
        }
        const int kind = controlKind(p->getElement(0));
        if (kind == -1 || (kind == RowKind && p->getParagraphElementCount() > 2)) {
            row = p;
        } else if (kind != RowKind) {
            return;
        }
    }
    if (row == nullptr) {
        return;
    }
    int c = 0;
    long long given = 0;
    const int n = static_cast<int>(row->getParagraphElementCount());
    std::map<int, int> declared;
    for (int i = 0; i + 1 < n; ++i) {
        if (controlKind(row->getElement(i)) != CellKind) {
            continue;
        }
        const QTTextStyle* style = row->getElement(i + 1)->getTextStyle();
        // A cell with a colspan, even of 1, only moves the column number on; its columns get a
        // share of what is left rather than a part of its own width.
        if (style != nullptr && style->colspan > 0) {
            c += style->colspan;
            continue;
        }
        const int w = cellWidth(style);
        if (w > 0 && columnWidths.count(c) == 0 && declared.count(c) == 0) {
            declared[c] = w;
            given += w;
        }
        ++c;
    }
    // As the paginator: declared widths wider than the row are narrowed alike,
    // so that the row and the columns without a width still fit the page.
    const long long room = area.readWidth - static_cast<long long>(c - static_cast<int>(declared.size())) *
                                                narrowestCell();
    // With a readWidth of 600, a narrowest cell of 30 and declared widths of 400 and 300 beside
    // one column without a width, room is 570. The 700 exceed it, so the two become 400 * 570 /
    // 700 = 325 and 300 * 570 / 700 = 244, and the third column gets the remaining 31.
    const bool narrowed = given > room && given > 0;
    long long kept = 0;
    for (const auto& [column, w] : declared) {
        const int width = narrowed ? static_cast<int>(w * std::max(room, 0LL) / given) : w;
        columnWidths[column] = std::max(width, narrowestCell());
        kept += width;
    }
    given = kept;
    const int recorded = static_cast<int>(columnWidths.size());
    if (c - recorded > 0) {
        const int share = std::max(static_cast<int>((area.readWidth - given) / (c - recorded)), narrowestCell());
        for (int column = 0; column < c; ++column) {
            columnWidths.emplace(column, share);
        }
    }
}

// Walks the elements once, with U the open cell, xa its left edge in the row, cx the next x inside
// it, cy the height of its finished lines and h that of the current one. Without column widths, or
// with fewer than three elements, it returns 0 and the row is not recorded in tableRows.
int TextPageService::handleTR(TextLine* line, TextParagraphService* row, TextPage* page)
{
    auto* tableRow = page->adopt(new TableRow(static_cast<int>(tableRows.size())));
    line->tableRow = tableRow;
    const int n = static_cast<int>(row->getParagraphElementCount());
    const int K = static_cast<int>(columnWidths.size());
    if (K == 0 || n < 3) {
        return 0;
    }
    TableRow* above = tableRows.empty() ? nullptr : tableRows.back();
    TableUnit* U = nullptr;
    int h = 0;
    int cy = 0;
    int cx = 0;
    int xa = 0;
    int c = 0;
    int cw = 0;
    std::vector<TableUnit*> spanning;
    auto knownWidth = [&](int column) {
        const auto found = columnWidths.find(column);
        return found == columnWidths.end() ? 0 : found->second;
    };
    // The unit of the row above that starts at a column: with colspans, unit
    // and column numbers part, and a rowspan continues by column.
    auto unitAbove = [&](int column) -> TableUnit* {
        int at = 0;
        for (const auto& unit : above->units) {
            if (at == column) {
                return unit.get();
            }
            at += unit->style != nullptr && unit->style->colspan > 1 ? unit->style->colspan : 1;
            // With a first unit of colspan 2 the next starts at column 2, so a search for column 1
            // ends here and gives null.
            if (at > column) {
                break;
            }
        }
        return nullptr;
    };
    // Adds placeholders for cells above that still reach this row at column c. Each points to the
    // same master, so the next row finds the span through this one. A master in row 0 with a
    // rowspan of 3 covers rows 1 and 2 and stops at row 3, as 3 - 0 >= 3.
    auto continueSpans = [&]() {
        while (above != nullptr) {
            TableUnit* unit = unitAbove(c);
            TableUnit* master = unit == nullptr ? nullptr : unit->master;
            if (master == nullptr || tableRow->rowIndex - master->rowIndex >= master->rowspan) {
                break;
            }
            auto placeholder = std::make_unique<TableUnit>();
            placeholder->rowIndex = tableRow->rowIndex;
            placeholder->width = master->width;
            placeholder->master = master;
            placeholder->style = master->style;
            tableRow->units.push_back(std::move(placeholder));
            spanning.push_back(master);
            xa += master->width;
            ++c;
        }
    };
    // Every cell, spanning or not, counts whole in its row with its padding,
    // as the paginator measured the row: otherwise the row ends below the room
    // the page kept for it.
    auto closeCell = [&]() {
        U->contentHeight += h;
        const int padding = U->style == nullptr ? 0
                                                : getAttributeValue(&U->style->paddingTop, area.fontSize) +
                                                      getAttributeValue(&U->style->paddingBottom, area.fontSize);
        tableRow->height = std::max(tableRow->height, padding + cy + h);
    };
    auto newCellLine = [&]() {
        U->contentHeight += h + CellSpacing;
        U->cellLines.emplace_back();
        cy += h + CellSpacing;
        cx = CellSpacing;
    };
    // The characters since the last line end, with their element indices:
    // their lines break as the paginator's break them.
    std::vector<CellLineBreaker::Char> run;
    std::vector<int> runElements;
    // A wide character's area is as wide as its font size; its word space
    // follows it.
    auto place = [&](int index, TextWordElement* word, int advance) {
        const bool wide = word->charType == TextWordElement::Wide;
        const int width = wide ? advance - area.wordSpace : advance;
        auto* a = new ElementArea();
        a->setElementAreaValue(row->getBlockIndex(), row->getParagraphIndex(), index, word, cx + xa, cx + xa + width);
        a->wide = wide;
        U->cellLines.back().push_back(a);
        cx += advance;
    };
    auto breakRun = [&]() {
        if (run.empty()) {
            return;
        }
        static const std::vector<std::string> none;
        const CellLineBreaker breaker(config == nullptr ? none : config->getHeadCharList(),
                                      config == nullptr ? none : config->getTailCharList());
        // cw has already lost one spacing and loses the other here: a cell 200 wide leaves 190 for
        // text, from 5 to 195.
        const std::vector<CellLineBreaker::Line> lines = breaker.lines(run, cw - CellSpacing, h);
        for (std::size_t k = 0; k < lines.size(); ++k) {
            if (k > 0) {
                // newCellLine adds h to the cell, so h must first be the height of the line that
                // is ending.
                h = lines[k - 1].height;
                newCellLine();
            }
            for (int c = lines[k].begin; c < lines[k].end; ++c) {
                place(runElements[c], static_cast<TextWordElement*>(row->getElement(runElements[c])), run[c].width);
            }
            if (lines[k].hyphen) {
                // The hyphen borrows the style and element index of the character at end, which
                // the loop above left out; a line marked hyphen must therefore have a character at
                // that index.
                auto* last = static_cast<TextWordElement*>(row->getElement(runElements[lines[k].end]));
                auto* sep =
                    static_cast<TextWordElement*>(page->adopt(TextWordElement::makeWordSep(last->style)));
                place(runElements[lines[k].end], sep, charWidth(fontSize(last->style), "-"));
            }
        }
        h = lines.back().height;
        run.clear();
        runElements.clear();
    };
    for (int i = 2; i < n; ++i) {
        TextElement* e = row->getElement(i);
        const int kind = controlKind(e);
        // The collected characters belong to the cell and line still open, so they are placed
        // before any of these elements changes U, xa, cw or cx.
        if ((kind == CellParagraphKind || kind == CellKind || kind == LineBreakKind ||
             e->elementType() == TextElement::Image) &&
            U != nullptr) {
            breakRun();
        }
        if (kind == CellParagraphKind && U != nullptr) {
            // At the start of a cell, or after an image or a line break, h is 0: no height is
            // added then, only a new line opened.
            if (h != 0) {
                cy += h + CellSpacing;
                U->contentHeight += h + CellSpacing;
                h = 0;
            }
            U->cellLines.emplace_back();
            cx = CellSpacing;
        } else if (kind == CellKind) {
            continueSpans();
            if (U != nullptr) {
                xa += U->width;
                closeCell();
            }
            tableRow->units.push_back(std::make_unique<TableUnit>());
            U = tableRow->units.back().get();
            U->rowIndex = tableRow->rowIndex;
            U->cellLines.emplace_back();
            U->style = i + 1 < n ? row->getElement(i + 1)->getTextStyle() : nullptr;
            int w = 0;
            if (U->style != nullptr && U->style->colspan >= 1) {
                // Clipped to the known columns: with K = 3, a colspan of 5 at column 1 takes
                // columns 1 and 2, and the ++c below moves on to 3. Past the last known column w
                // stays 0.
                const int last = std::min(c + U->style->colspan, K) - 1;
                for (int column = c; column <= last; ++column) {
                    w += knownWidth(column);
                }
                c = std::max(c, last);
            }
            // A cell with a rowspan is its own master; that is how arrangeTableRow tells it from
            // the placeholders that point to it.
            if (U->style != nullptr && U->style->rowspan > 0) {
                U->master = U;
                U->rowspan = U->style->rowspan;
                spanning.push_back(U);
            }
            // A column keeps the width its defining row gave it, as the
            // paginator measured the row; a column that row did not have takes
            // this row's own width or share.
            if (w == 0) {
                w = knownWidth(c);
            }
            if (w == 0) {
                w = cellWidth(U->style) > 0 ? std::max(cellWidth(U->style), narrowestCell()) : rowShare(row);
            }
            U->width = w;
            cw = U->width - CellSpacing;
            h = 0;
            ++c;
            cy = 0;
            cx = CellSpacing;
        } else if (kind == LineBreakKind && U != nullptr) {
            // A line break ends the cell's line, as the paginator ends it; an
            // empty line takes a line of the reading font's height.
            if (h == 0) {
                h = fontSize(nullptr);
            }
            newCellLine();
            h = 0;
        } else if (U != nullptr && e->elementType() == TextElement::Image) {
            auto* image = static_cast<TextImageElement*>(e);
            ReaderImageSizeHY size = thumbnailSize(image);
            auto* a = new ElementArea();
            const int x = cx + xa;
            a->setElementAreaValue(image->blockIndex, row->getParagraphIndex(), i, e, x, x + size.width);
            a->width = size.width;
            a->height = size.height;
            U->cellLines.back().push_back(a);
            h = std::max(h, size.height);
            newCellLine();
            // The line after the image starts empty: its height is counted once.
            h = 0;
        } else if (U != nullptr && e->elementType() == TextElement::Word &&
                   !static_cast<TextWordElement*>(e)->text.empty()) {
            auto* word = static_cast<TextWordElement*>(e);
            const int s = fontSize(word->style);
            const bool wide = word->charType == TextWordElement::Wide;
            CellLineBreaker::Char c;
            c.text = word->text;
            // A wide character needs its word space too, as on a text line,
            // and so does one past U+FFFF, as the paginator measures it.
            c.width = wide ? s + area.wordSpace
                           : letterWidth(s, row, i, word) +
                                 (word->charType == TextWordElement::FourByte ? area.wordSpace : 0);
            c.size = wide && s < 1 ? area.fontSize : s;
            if (UnicodeUtil::isWordLetter(word->text)) {
                c.hyphenWidth = charWidth(s, "-");
            }
            if (word->style != nullptr) {
                c.language = word->style->language;
            }
            run.push_back(std::move(c));
            runElements.push_back(i);
        }
    }
    // No cell mark follows the last cell, so it is finished here. The height the row gains is the
    // spacing above and below its content, which arrangeTableRow takes off again.
    if (U != nullptr) {
        breakRun();
        closeCell();
        tableRow->height += 2 * CellSpacing;
    }
    continueSpans();
    // A cell of a single line is centered whatever its style said. A paragraph mark or an image
    // opens a further line, even an empty one, so such cells keep their alignment.
    for (const auto& unit : tableRow->units) {
        if (unit->cellLines.size() == 1 && unit->style != nullptr) {
            unit->style->alignment = AlignCenter;
        }
    }
    // Each master gathers the heights of the rows it covers: after rows of 40 and 30 it has gained
    // 70. The list holds both the cells that begin here and those carried on by continueSpans.
    for (TableUnit* master : spanning) {
        master->height += tableRow->height;
    }
    tableRows.push_back(tableRow);
    return tableRow->height;
}

// Needs line->top and line->bottom set, and a row that has been through handleTR. The shift is
// added to each area's x, so a row is arranged once only; a second call would add it again.
void TextPageService::arrangeTableRow(int left, TextLine* line)
{
    // A row reads in the direction of its first cell with text that has one:
    // a right-to-left row sets its first cell on the right.
    int rowWidth = 0;
    Direction row = Direction::None;
    for (const auto& unit : line->tableRow->units) {
        const bool placeholder = unit->master != nullptr && unit->master != unit.get();
        rowWidth += placeholder ? unit->master->width : unit->width;
        const bool empty = std::all_of(unit->cellLines.begin(), unit->cellLines.end(),
                                       [](const std::vector<ElementArea*>& cellLine) { return cellLine.empty(); });
        if (row == Direction::None && !placeholder && !empty) {
            row = directionOf(*unit);
        }
    }
    const bool rowRightToLeft = row == Direction::RightToLeft;
    int xs = 0;
    const int y0 = line->top + CellSpacing;
    for (const auto& unit : line->tableRow->units) {
        TableUnit* u = unit.get();
        if (u->master != nullptr && u->master != u) {
            xs += u->master->width;
            continue;
        }
        u->y = line->top;
        // A rowspan cell is centered in the height handleTR has summed for it so far, so the rows
        // it spans must have been through handleTR before this; other cells take the height of the
        // line.
        int H = u->height;
        if (u->master != u) {
            H = line->bottom - line->top;
            u->height = H;
        }
        // The cell's room from the row's left, mirrored in a right-to-left row.
        const int before = rowRightToLeft ? rowWidth - xs - u->width : xs;
        u->x = left + before;
        const int shift = before - xs;
        xs += u->width;
        // Half the free height goes above the text: in a row 55 high, content of 20 leaves 55 - 10
        // - 20 = 25, so 12.
        const int v = (H - 2 * CellSpacing - u->contentHeight) / 2;
        const int e = xs - CellSpacing;
        const bool rightToLeft = directionOf(*u) == Direction::RightToLeft;
        int y = y0;
        for (std::vector<ElementArea*>& cellLine : u->cellLines) {
            if (cellLine.empty()) {
                continue;
            }
            int d = 0;
            const int alignment = u->style == nullptr ? 0 : u->style->alignment;
            // Any alignment but left and right is centered, also for a cell without a style. With
            // e at 195 and a line ending at 105, right moves it by 90 and center by 45.
            if (alignment != AlignLeft) {
                d = e - cellLine.back()->xEnd;
                d = alignment == AlignRight ? d : d / 2;
            }
            d += left + shift;
            const auto isImageArea = [](const ElementArea* a) {
                return a->element != nullptr && a->element->elementType() == TextElement::Image;
            };
            // The line's characters share the baseline of its largest text, so
            // smaller runs do not float up to the cell's top; a subscript sits
            // below it, a superscript at the line's top, inside the cell.
            int largestText = 0;
            for (ElementArea* a : cellLine) {
                if (!isImageArea(a)) {
                    largestText = std::max(largestText, fontSize(a->getTextStyle()));
                }
            }
            const int baseline = y + v + largestText - fontDescent(largestText);
            int tallest = 0;
            for (ElementArea* a : cellLine) {
                a->xStart += d;
                a->xEnd += d;
                a->yStart = y + v;
                if (isImageArea(a)) {
                    a->yEnd = a->yStart + a->height;
                } else {
                    QTTextStyle* style = a->getTextStyle();
                    const int size = fontSize(style);
                    a->yEnd = a->yStart + size;
                    a->baseline = style != nullptr && style->verticalAlign == 3 ? a->yEnd - fontDescent(size)
                                                                                : baseline + scriptDrop(style);
                }
                tallest = std::max(tallest, a->yEnd - a->yStart);
            }
            // Right-to-left text in the cell reads from its right edge.
            TextDirection::reorder(cellLine, rightToLeft, u->x + CellSpacing, u->x + u->width - CellSpacing,
                                   alignment == AlignRight || alignment == AlignCenter);
            y += tallest + CellSpacing;
        }
    }
}
