#include "reader/engine/layout/TextPageService.h"

#include "reader/engine/api/AbstractReadService.h"
#include "reader/engine/element/TextControlElement.h"
#include "reader/engine/layout/ElementArea.h"
#include "reader/engine/layout/ElementPosition.h"
#include "reader/engine/layout/Page.h"
#include "reader/engine/layout/TextLine.h"
#include "reader/engine/layout/TextPage.h"
#include "reader/engine/local/TextMeasure.h"
#include "reader/engine/page/PageIndexService.h"
#include "reader/engine/paragraph/TextParagraphService.h"
#include "reader/engine/parse/ParseFinishData.h"
#include "reader/engine/style/QTTextStyle.h"

#include <QDebug>

#include <algorithm>

namespace {

bool isNone(const PageIndexHandle* h) { return h->blockIndex < 0 && h->pageIndex < 0; }

bool isNoPosition(const Position* p)
{
    return p->getBlockIndex() == -1 && p->getParagraphIndex() == -1 && p->getElementIndex() == -1;
}

bool isImage(const ElementArea* a)
{
    return a->element != nullptr && a->element->elementType() == TextElement::Image;
}

// Two paragraph styles draw one frame when their borders (style and width of
// every side) and their backgrounds (none, or the same colour) are the same.
bool sameFrame(const QTTextStyle* s, const QTTextStyle* t)
{
    for (int side = 0; side < 4; ++side) {
        if (s->getBorderStyle(side) != t->getBorderStyle(side) ||
            static_cast<int>(s->borderWidths[side].value) != static_cast<int>(t->borderWidths[side].value)) {
            return false;
        }
    }
    const QColor* a = s->getBackgroundColor();
    const QColor* b = t->getBackgroundColor();
    return a == nullptr ? b == nullptr : b != nullptr && a->rgba() == b->rgba();
}

bool isBorder(const QTTextStyle* s)
{
    for (int side = 0; side < 4; ++side) {
        if (s->getBorderStyle(side) != 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

int TextPageService::fontDescent(int pixelSize)
{
    const int size = std::max(1, pixelSize);
    if (lastDescent.first == size) {
        return lastDescent.second;
    }
    auto known = descents.find(size);
    if (known == descents.end()) {
        known = descents.emplace(size, TextMeasure::descent(fontFamily, size)).first;
    }
    lastDescent = *known;
    return known->second;
}

int TextPageService::scriptDrop(const QTTextStyle* style) const
{
    if (style == nullptr) {
        return 0;
    }
    switch (style->verticalAlign) {
    case 3:  // super
        return -area.fontSize / 2;
    case 2:  // sub: down by a fifth of the text size, inside the line's descent
        return area.fontSize / 5;
    default:
        return 0;
    }
}

// Notes the page being prepared for the area map and the paragraphs it asks
// for, until the preparation returns.
class TextPageService::Building {
public:
    Building(TextPageService* layout, Page* page) : layout(layout)
    {
        layout->building = page;
        layout->asked.clear();
    }
    ~Building() { layout->building = nullptr; }
    Building(const Building&) = delete;
    Building& operator=(const Building&) = delete;

private:
    TextPageService* layout;
};

bool TextPageService::prepareSinglePage(Page* page)
{
    return prepareSinglePage(page, service->getPageIndexService()->cursors());
}

bool TextPageService::prepareDoublePage(Page* page)
{
    return prepareDoublePage(page, service->getPageIndexService()->cursors());
}

bool TextPageService::prepareSinglePage(Page* page, const PageCursors& at)
{
    const Building noted(this, page);
    followSettings();
    ParseFinishData* data = service->getParseFinishData();
    PageIndexHandle left = at.left;
    PageIndexHandle right = at.right;
    if (isNone(&left) || data == nullptr) {
        if (logMissingPage) {
            qDebug().noquote() << " No page !! ";
        }
        return false;
    }
    Position start(-1, -1, -1);
    data->getPositionByPageIndex(&left, &start);
    Position end(-1, -1, -1);
    if (!isNone(&right)) {
        data->getPositionByPageIndex(&right, &end);
    } else if (!loadFinalPosition(&end, logMissingPage, start)) {
        // The book's last page runs to its end, walking back over empty blocks
        // as a spread does, so it is never blank; traced only on request.
        return false;
    }
    if (end.getCurrentNumber() < start.getCurrentNumber()) {
        qDebug().noquote() << "   startPosition->getCurrentNumber() > endPosition->getCurrentNumber()";
        return false;
    }
    const bool built = preparePageByPageIndex(page->leftPage.get(), page, &start, &end, nullptr);
    arrangeSide(0, page->leftPage.get());
    return built;
}

bool TextPageService::prepareDoublePage(Page* page, const PageCursors& at)
{
    const Building noted(this, page);
    followSettings();
    ParseFinishData* data = service->getParseFinishData();
    PageIndexHandle left = at.left;
    PageIndexHandle right = at.right;
    PageIndexHandle rightEnd = at.rightEnd;
    // A page may lie below 0 in its block (after a re-layout from inside it).
    if (isNone(&left) || data == nullptr) {
        qDebug().noquote() << "pageIndexLeft is -1";
        return false;
    }
    Position start(-1, -1, -1);
    data->getPositionByPageIndex(&left, &start);
    Position end(-1, -1, -1);
    const bool hasRight = !isNone(&right);
    if (hasRight) {
        data->getPositionByPageIndex(&right, &end);
    }
    qDebug().noquote() << " left page start ";
    const bool leftBuilt = preparePageByPageIndex(page->leftPage.get(), page, &start, &end, nullptr);
    qDebug().noquote() << " left page finish ";
    bool rightBuilt = false;
    if (hasRight) {
        qDebug().noquote() << " right page start ";
        end.setPosition(-1, -1, -1);
        if (!isNone(&rightEnd)) {
            data->getPositionByPageIndex(&rightEnd, &end);
        }
        start.setPosition(-1, -1, -1);
        data->getPositionByPageIndex(&right, &start);
        if (start.getCurrentNumber() < 0) {
            qDebug().noquote() << "startPosition->getCurrentNumber() < 0";
        }
        const std::vector<TextLine*>& lines = page->leftPage->lines;
        ElementArea* previous = lines.empty() || lines.back()->areas.empty() ? nullptr : lines.back()->areas.back();
        rightBuilt = preparePageByPageIndex(page->rightPage.get(), page, &start, &end, previous);
        qDebug().noquote() << " right page finish ";
    }
    qDebug().noquote() << "arrangeElement start";
    if (leftBuilt) {
        qDebug().noquote() << "arrangeElement left page start";
        arrangeSide(0, page->leftPage.get());
        qDebug().noquote() << "arrangeElement left page end";
    }
    if (rightBuilt) {
        qDebug().noquote() << "arrangeElement right page start";
        arrangeSide(area.width, page->rightPage.get());
        qDebug().noquote() << "arrangeElement left page end";
    }
    qDebug().noquote() << "arrangeElement end";
    return leftBuilt || rightBuilt;
}

void TextPageService::alignAndJustify(TextPage* side)
{
    for (TextLine* line : side->lines) {
        handleAlignment(line);
        // A paragraph's last line stays ragged even when its last letters
        // were kept on it with the gap before wide text left out.
        const bool endsParagraph =
            line->paragraph != nullptr && line->nextElement >= static_cast<int>(line->paragraph->getParagraphElementCount());
        if (line->full && !endsParagraph) {
            handleWordSpace(line);
        }
        handleDirection(line);
    }
}

void TextPageService::arrangeSide(int xOffset, TextPage* side)
{
    alignAndJustify(side);
    arrangeTextLinePortraitCoordinate(side);
    arrangeElementAreaPortraitCoordinate(xOffset, side);
    handleBlockStyle(xOffset + area.sideMargin, side);
}

bool TextPageService::loadFinalPosition(Position* end, bool traced, const Position& start)
{
    if (traced) {
        qDebug().noquote() << "isFinalPage is true;";
        qDebug().noquote() << "load final page endPosition start";
    }
    ParseFinishData* data = service->getParseFinishData();
    const int blocks = data->getBlockCount();
    int block = data->getTotalPageCount() > 0 ? blocks - 1 : std::min(blocks - 1, start.getBlockIndex());
    while (block >= 0 && data->getParagraphCountInBlock(block) <= 0) {
        if (traced) {
            qDebug().noquote() << "blockIndex " << block << " paragraphCount 0 ";
        }
        --block;
    }
    if (block < 0) {
        end->setPosition(blocks - 1, -1, 0);
    } else {
        end->setPosition(block, data->getParagraphCountInBlock(block) - 1, 0);
    }
    if (traced) {
        qDebug().noquote() << "load final page endPosition number : " << end->getCurrentNumber();
    }
    TextParagraphService* last = load(end);
    if (last == nullptr) {
        if (traced) {
            qDebug().noquote() << "service is null !!";
        }
        return false;
    }
    end->setElementIndex(static_cast<int>(last->getParagraphElementCount()));
    if (traced) {
        qDebug().noquote() << "load final page endPosition end number : " << end->getCurrentNumber();
    }
    return true;
}

bool TextPageService::preparePageByPageIndex(TextPage* side, Page*, Position* start, Position* end,
                                             ElementArea* previous)
{
    if (start == nullptr || isNoPosition(start)) {
        qDebug().noquote() << "startPosition == nullptr";
        return false;
    }
    Position target;
    if (end == nullptr || isNoPosition(end)) {
        if (!loadFinalPosition(&target, true, *start)) {
            return false;
        }
    } else {
        target.setPosition(end);
    }
    TextParagraphService* first = load(start);
    if (first == nullptr) {
        return false;
    }
    side->start->init(first, start->getElementIndex());
    TextParagraphService* last = load(&target);
    if (last == nullptr && target.getBlockIndex() > start->getBlockIndex()) {
        // The next page's block is paginated but its data is not written yet:
        // this page ends with its own block.
        const int paragraphs = service->getParseFinishData()->getParagraphCountInBlock(start->getBlockIndex());
        target.setPosition(start->getBlockIndex(), paragraphs - 1, 0);
        last = load(&target);
        if (last != nullptr) {
            target.setElementIndex(static_cast<int>(last->getParagraphElementCount()));
        }
    }
    if (last == nullptr) {
        return false;
    }
    side->end->init(last, target.getElementIndex());
    buildTextLineToPage(side, side->start.get(), side->end.get(), previous);
    return true;
}

bool TextPageService::isPageOver(const ElementPosition* target, const ElementPosition* cursor)
{
    const qint64 t = target->position.getCurrentNumber();
    const qint64 c = cursor->position.getCurrentNumber();
    if (t == c) {
        return true;
    }
    const int ce = cursor->position.getElementIndex();
    if (target->position.getBlockIndex() == cursor->position.getBlockIndex() &&
        target->getParagraphIndex() == cursor->getParagraphIndex() && ce >= target->position.getElementIndex()) {
        return true;
    }
    return ce == 0 && (t == c + 1 || t == c + 2);
}

void TextPageService::buildTextLineToPage(TextPage* side, ElementPosition* start, ElementPosition* end,
                                          ElementArea* previous)
{
    ElementPosition target;
    target.init(end);
    ElementPosition* cursor = end;
    cursor->init(start);
    // The numbers of the cursor follow the paragraph; keep them in step.
    auto place = [&](TextParagraphService* p, int element) { cursor->init(p, element); };
    ElementArea* prev = previous != nullptr && previous->position.getBlockParagraphNumber() ==
                                                   start->position.getBlockParagraphNumber()
                            ? previous
                            : nullptr;
    columnWidths.clear();
    // Rows of another page are gone: a rowspan does not reach across pages.
    tableRows.clear();
    side->height = 0;
    ParseFinishData* data = service->getParseFinishData();
    const int overrunLines = OverrunPages * std::max(1, area.readHeight / std::max(1, area.fontSize));
    int tight = 0;
    int tallest = 0;
    while (!isPageOver(&target, cursor)) {
        TextParagraphService* p = cursor->getTextParagraphService();
        const int n = static_cast<int>(p->getParagraphElementCount());
        int i = cursor->position.getElementIndex();
        bool over = false;
        while (i < n) {
            TextLine* L = processTextLineInternal(side, prev, p, &target, i, false, false);
            if (L != nullptr) {
                // Lines are never drawn over each other or below the page:
                // a line that does not fit even without line spacing stays
                // off the side (only a wrong page start gives so much text).
                // A line taller than the page (a picture, letters of many
                // em) cannot end on it whatever comes after it.
                tight += tightHeight(L, side->lines.empty() ? nullptr : side->lines.back());
                tallest = std::max(tallest, L->bottom - L->top);
                if (tight > area.readHeight && tallest <= area.readHeight && !side->lines.empty()) {
                    qWarning().noquote() << "the page holds more lines than fit; cut at element" << i;
                    discardLine(L);
                    place(p, i);
                    return;
                }
                // A line must move on; one that cannot ends the paragraph.
                i = std::max(L->nextElement, i + 1);
                side->height += L->bottom;
                if (L->tableRow == nullptr) {
                    side->height += area.lineSpace;
                }
                side->lines.push_back(L);
                prev = L->areas.empty() ? nullptr : L->areas.back();
            } else {
                i = n;
            }
            place(p, i);
            if (isPageOver(&target, cursor)) {
                over = true;
                break;
            }
            // A page start past the last element a position can name stands at
            // that element, so the page before it would run on to the end of
            // its paragraph, which may be thousands of pages: a side stops
            // after a few pages' worth of lines of the reading size (a few
            // lines of huge letters stay whole).
            if (static_cast<int>(side->lines.size()) > overrunLines) {
                qDebug().noquote() << "the page runs on past" << OverrunPages << "pages of lines; cut at element" << i;
                return;
            }
        }
        if (over) {
            break;
        }
        if (cursor->position.getBlockIndex() == target.position.getBlockIndex() &&
            cursor->getParagraphIndex() == target.getParagraphIndex() && i >= n &&
            i < target.position.getElementIndex()) {
            break;
        }
        if (isPageOver(&target, cursor)) {
            break;
        }
        int block = cursor->position.getBlockIndex();
        int paragraph = cursor->getParagraphIndex() + 1;
        if (data == nullptr) {
            break;
        }
        while (paragraph >= data->getParagraphCountInBlock(block)) {
            ++block;
            paragraph = 0;
            if (block >= data->getBlockCount()) {
                return;
            }
        }
        Position next(block, paragraph, 0);
        // Passing over empty blocks may step past a next page that starts in
        // one of them: that page's start ends this one.
        if (next.getCurrentNumber() >= target.position.getCurrentNumber()) {
            break;
        }
        TextParagraphService* loaded = load(&next);
        if (loaded == nullptr) {
            return;
        }
        place(loaded, 0);
        if (isPageOver(&target, cursor)) {
            break;
        }
        prev = nullptr;
    }
}

int TextPageService::tightHeight(const TextLine* line, const TextLine* before) const
{
    // As the arrangement places lines with no line spacing left, their
    // leading and margins given up too: a line without areas keeps 5 pixels
    // above it, and a table row keeps its gap to the text line after it.
    int height = line->bottom - line->top - line->extraLeading - line->marginTop - line->marginBottom;
    if (line->areas.empty() && line->tableRow == nullptr && !line->endsWithBreak) {
        height += 5;
    }
    if (before != nullptr && before->tableRow != nullptr && line->tableRow == nullptr) {
        height += line->endsWithBreak ? 5 : area.lineSpace;
    }
    return height;
}

void TextPageService::discardLine(TextLine* line)
{
    while (!line->areas.empty()) {
        remove(line->areas.back(), &line->areas);
    }
    delete line;
}

void TextPageService::arrangeTextLinePortraitCoordinate(TextPage* side)
{
    logMissingPage = false;
    const int ls = area.lineSpace;
    const int lines = static_cast<int>(side->lines.size());
    const int k = lines - side->tableRowCount;
    // Places the lines with cut pixels taken from the gaps after the k lines
    // that are not table rows, the first cut % k gaps one pixel more; returns
    // the last line's bottom.
    auto place = [&](int cut) {
        const int per = k > 0 ? cut / k : 0;
        int remainder = k > 0 ? cut % k : 0;
        int y = area.hostField10;
        int lowest = y;
        for (int index = 0; index < lines; ++index) {
            TextLine* L = side->lines[index];
            const int h = L->bottom - L->top;
            int gap = ls - per;
            if (L->tableRow == nullptr && remainder > 0) {
                --gap;
                --remainder;
            }
            if (L->areas.empty() && L->tableRow == nullptr && !L->endsWithBreak) {
                L->top = y + 5;
                y = L->top + h;
                L->bottom = y;
                lowest = y;
                y += gap;
                continue;
            }
            L->top = y;
            y += h;
            L->bottom = y;
            lowest = y;
            if (L->tableRow == nullptr) {
                y += gap;
            } else if (index + 1 < lines && side->lines[index + 1]->tableRow == nullptr) {
                y += side->lines[index + 1]->endsWithBreak ? 5 : ls;
            }
        }
        return lowest;
    };
    // Lines taller than the page give up line spacing, as much as the page
    // needs, so the last one still ends on the page.
    const int pageBottom = area.hostField10 + area.readHeight;
    int cut = k >= 2 ? std::max(0, side->height - area.readHeight) : 0;
    int lowest = place(cut);
    for (int round = 0; k >= 2 && lowest > pageBottom && round < 64; ++round) {
        cut += lowest - pageBottom;
        lowest = place(cut);
    }
}

void TextPageService::arrangeElementAreaPortraitCoordinate(int xOffset, TextPage* side)
{
    const int left = area.sideMargin + xOffset;
    if (side->lines.size() == 1 && side->lines.front()->areas.size() == 1 &&
        isImage(side->lines.front()->areas.front())) {
        ElementArea* a = side->lines.front()->areas.front();
        a->xStart = xOffset + (area.width - a->width) / 2;
        a->xEnd = a->xStart + a->width;
        a->yStart = (area.height - a->height) / 2;
        a->yEnd = a->yStart + a->height;
        return;
    }
    for (TextLine* L : side->lines) {
        L->boxTop = L->top + L->marginTop;
        L->textTop = L->boxTop + L->extraLeading;
        L->boxBottom = L->bottom - L->marginBottom;
        L->textBottom = L->boxBottom - L->extraLeading;
        if (L->tableRow != nullptr) {
            arrangeTableRow(left, L);
            continue;
        }
        int largest = 0;
        for (ElementArea* a : L->areas) {
            a->lineTextTop = L->textTop;
            a->lineTextBottom = L->textBottom;
            a->lineTop = L->top;
            a->lineBottom = L->bottom;
            if (isImage(a) && L->areas.size() == 1) {
                a->xStart = xOffset + (area.width - a->width) / 2;
                a->xEnd = a->xStart + a->width;
                a->yStart = L->textTop;
                a->yEnd = L->textBottom;
            } else if (isImage(a)) {
                a->yStart = L->top - fontDescent(area.fontSize);
                a->yEnd = L->top + a->height;
                a->xStart += left;
                a->xEnd = a->xStart + a->width;
            } else {
                QTTextStyle* style = a->getTextStyle();
                const int size = fontSize(style);
                a->baseline = L->textBottom + scriptDrop(style) - fontDescent(size);
                a->yStart = L->top;
                a->yEnd = L->bottom;
                a->xStart += left;
                a->xEnd += left;
                largest = std::max(largest, size);
            }
        }
        L->textTop = L->textBottom - largest;
    }
}

void TextPageService::handleBlockStyle(int left, TextPage* side)
{
    const int W = area.readWidth;
    const int ls = area.lineSpace;
    std::vector<TextLine*>& lines = side->lines;
    const int count = static_cast<int>(lines.size());
    for (int index = 0; index < count; ++index) {
        TextLine* L = lines[index];
        if (L->rule) {
            L->bordered = true;
            L->blockRect = std::make_unique<std::array<int, 4>>(std::array<int, 4>{left, L->top, left + W - 1,
                                                                                   L->bottom - 1});
            continue;
        }
        const QTTextStyle* S = L->style;
        if (S == nullptr) {
            continue;
        }
        L->bordered = isBorder(S);
        if (!L->bordered && S->getBackgroundColor() == nullptr) {
            continue;
        }
        int last = index;
        bool toEnd = true;
        for (int next = index + 1; next < count; ++next) {
            TextLine* M = lines[next];
            // The block ends with the last line of a paragraph framed alike.
            if (M->paragraph != L->paragraph && M->style != S && (M->style == nullptr || !sameFrame(S, M->style))) {
                toEnd = false;
                break;
            }
            last = next;
        }
        int top = L->top;
        if (index == 0) {
            top -= 4;
        } else if (L->marginTop < 1) {
            top -= ls / 2;
        }
        const int b = lines[last]->bottom;
        const int m = lines[last]->marginBottom;
        int bottom = b;
        if (toEnd) {
            bottom = m < 10 ? b + 10 : b - m / 2;
        } else if (m > 0) {
            bottom = b - m / 2;
        }
        L->blockRect =
            std::make_unique<std::array<int, 4>>(std::array<int, 4>{left, top, left + W - 1, bottom - 1});
        index = last;
    }
}
