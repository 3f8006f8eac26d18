#pragma once

// What a laid-out page side owes the parse that cut the book into pages: the
// core's paginator decides where each page starts, the engine lays the page
// out from that start up to the next one, so every character in between must
// be on the side, every line must end above the page's bottom, and the page
// must not start inside a line the engine would have filled further. Shared by
// the page contract test and the reading benchmark, which checks every page
// of real books with the real measuring.
#include "core/foundation/model/Position.h"
#include "core/foundation/text/CharWidthClass.h"
#include "core/foundation/text/Hyphenation.h"
#include "core/foundation/text/UnicodeUtil.h"
#include "core/parse/host/ReadAreaConfig.h"
#include "reader/engine/api/AbstractReadService.h"
#include "reader/engine/api/TextElement.h"
#include "reader/engine/config/ConfigCoreService.h"
#include "reader/engine/element/TextWordElement.h"
#include "reader/engine/layout/ElementArea.h"
#include "reader/engine/layout/TableRow.h"
#include "reader/engine/layout/TableUnit.h"
#include "reader/engine/layout/TextLine.h"
#include "reader/engine/layout/Page.h"
#include "reader/engine/layout/TextPage.h"
#include "reader/engine/layout/TextPageService.h"
#include "reader/engine/paragraph/TextParagraphService.h"
#include "reader/engine/style/QTTextStyle.h"
#include "tests/reader/engine/support/PageElements.h"

#include <algorithm>
#include <set>
#include <string>

class PageContract {
public:
    // A line's first or last character and the paragraph it belongs to.
    struct LineEdge {
        LineEdge() : paragraph(-1), element(-1) {}
        LineEdge(qint64 paragraph, int element, std::string text)
            : paragraph(paragraph), element(element), text(std::move(text))
        {
        }
        qint64 paragraph;
        int element;
        std::string text;
    };

    struct Side {
        int missing = 0;          // characters of the page that are not on the side
        std::string firstMissing; // "(block,paragraph,element) text" of the first of them
        int lowest = 0;           // the lowest line bottom
        int tallest = 0;          // the tallest line
        int lines = 0;
        int textLines = 0;        // lines that are no table rows
        int overrun = 0;          // characters of the next page laid out here too
        bool cutShort = false;    // the last line stops early, with room for its next character
        std::string lastLine;     // the text of the last line
        int splitWords = 0;       // lines that end inside a word without a hyphen
        std::string firstSplit;
        int headStarts = 0;       // lines that go on a paragraph and begin with a mark of the head list
        std::string firstHeadLine;
        int badHyphens = 0;       // lines ending in a hyphen at a point the word's dictionary does not allow
        std::string firstBadHyphen;
        int touching = 0;         // lines with a space narrower than the font's own between two words
        std::string firstTouching;
        int wideQuotes = 0;       // quotes or apostrophes of ambiguous width set wide next to a narrow letter
        std::string firstWideQuote;
        int apostropheSplits = 0; // lines that end or go on a word at an apostrophe (of splitWords)
        int nameHyphens = 0;      // lines ending in the layout's hyphen inside code or a path, address or option
        std::string firstNameHyphen;
        int openAtEnd = 0;        // lines that end with a mark of the tail list, their paragraph going on
        std::string firstOpenAtEnd;
        int closeAtStart = 0;     // lines going on a paragraph that begin with a wide mark of the head list
        std::string firstCloseAtStart;
        int pastColumn = 0;       // lines with a character past the text column (a head-list mark: one cell past)
        int furthestPast = 0;
        std::string firstPastColumn;
        std::string furthestPastLine;
        LineEdge last;            // of the side's last text line (else the one before the side); none
                                  // after a line the book itself breaks
        // Characters left out or taken from the next page, or lines below the bottom.
        bool broken = false;
    };

    // The facade's parse data must exist; layout is the engine's page builder.
    PageContract(AbstractReadService& facade, const ReadAreaConfig& area, TextPageService& layout)
        : facade(facade), area(area), layout(layout)
    {
    }

    // The side laid out for the page; before: the last text line's end on
    // the page before, so that the turn between them is read too.
    Side check(const TextPage* side, const PageIndexHandle& page, const LineEdge& before = LineEdge())
    {
        Side result;
        result.last = before;
        if (before.paragraph < 0) {
            previousAreas = 0;
        }
        const std::set<qint64> placed = placedOn(side);
        forEachShownElement(&facade, page, [&](int paragraph, int element, TextElement* shown) {
            // Characters only: a picture of no known size takes no place.
            const auto* word = dynamic_cast<TextWordElement*>(shown);
            if (word != nullptr && placed.count(Position::makeStaticNumber(page.blockIndex, paragraph, element)) == 0 &&
                result.missing++ == 0) {
                result.firstMissing = "(" + std::to_string(page.blockIndex) + "," + std::to_string(paragraph) + "," +
                                      std::to_string(element) + ") " + word->text;
            }
            return true;
        });
        for (const TextLine* line : side->lines) {
            result.lowest = std::max(result.lowest, line->bottom);
            result.tallest = std::max(result.tallest, line->bottom - line->top);
            result.textLines += line->tableRow == nullptr ? 1 : 0;
        }
        result.lines = static_cast<int>(side->lines.size());
        readAsText(side, result);
        // The next page starts where the engine's line ends, not inside it.
        result.cutShort = endsEarly(side, page);
        result.lastLine = side->lines.empty() ? std::string() : side->lines.back()->getText();
        // The side stops where the next page starts: no character of the next
        // page is laid out here too (a space dropped at the break may be).
        PageIndexHandle next = page;
        if (side->end != nullptr && facade.getParseFinishData()->getNextPage(&next)) {
            const qint64 sideEnd = side->end->position.getCurrentNumber();
            forEachShownElement(&facade, next, [&](int paragraph, int element, TextElement* shown) {
                if (Position::makeStaticNumber(next.blockIndex, paragraph, element) >= sideEnd) return false;
                result.overrun += dynamic_cast<TextWordElement*>(shown) != nullptr ? 1 : 0;
                return true;
            });
        }
        // A line taller than the page (a text size of dozens of em) cannot
        // end on it whatever the spacing.
        const bool tooTall = result.tallest > area.readHeight;
        const bool below = result.lowest > pageBottom() && !tooTall;
        result.broken = result.missing > 0 || result.overrun > 0 || below;
        return result;
    }

    int pageBottom() const { return area.hostField10 + area.readHeight; }

    // Whether a line that ends with end and the next that starts with start
    // split a word without a hyphen: two letters side by side in the text.
    static bool splitsWord(const LineEdge& end, const LineEdge& start)
    {
        return end.paragraph >= 0 && end.paragraph == start.paragraph && start.element == end.element + 1 &&
               UnicodeUtil::isWordLetter(end.text) && UnicodeUtil::isWordLetter(start.text);
    }
    // Whether the line starting with start goes on the paragraph of the line
    // ending with end, beginning with a character that may not begin a line.
    // A mark after a space (the break passed over it, or a page's last line
    // ends with it) begins a word of its own (".deb", "...") and closes nothing.
    bool startsWithHead(const LineEdge& end, const LineEdge& start, TextParagraphService* p) const
    {
        const std::vector<std::string>& head = facade.getConfigCoreService()->getHeadCharList();
        if (end.paragraph < 0 || end.paragraph != start.paragraph || end.text == " " ||
            std::find(head.begin(), head.end(), start.text) == head.end()) {
            return false;
        }
        for (int k = end.element + 1; p != nullptr && k < start.element; ++k) {
            const auto* between = dynamic_cast<const TextWordElement*>(p->getElement(k));
            if (between != nullptr && between->text == " ") {
                return false;
            }
        }
        // A narrow mark before a letter begins a name (".list.chroot"), not a lone mark.
        const TextWordElement* after = wordAt(p, start.element + 1);
        return isWideMark(start.text) || after == nullptr || !UnicodeUtil::isWordLetter(after->text);
    }

private:
    static LineEdge edge(const ElementArea* a)
    {
        const Position& p = a->position;
        const auto* word = dynamic_cast<const TextWordElement*>(a->element);
        return LineEdge(Position::makeStaticNumber(p.getBlockIndex(), p.getParagraphIndex(), 0), p.getElementIndex(),
                        word != nullptr ? word->text : std::string());
    }

    // A table's cells, line by line within each cell: a cell paragraph or
    // a picture between two lines ends the first as the book's own break.
    void readCells(const TextLine* row, Side& result) const
    {
        for (const auto& unit : row->tableRow->units) {
            LineEdge before;
            for (const auto& cellLine : unit->cellLines) {
                if (cellLine.empty()) {
                    continue;
                }
                const LineEdge first = edge(cellLine.front());
                if (before.paragraph >= 0 && charactersBetween(row->paragraph, before.element, first.element)) {
                    if (splitsWord(before, first) && !isCode(row->paragraph, before.element) &&
                        result.splitWords++ == 0) {
                        result.firstSplit = "a table cell: " + before.text + "|" + first.text;
                    }
                    if (startsWithHead(before, first, row->paragraph) && result.headStarts++ == 0) {
                        std::string text;
                        for (const ElementArea* a : cellLine) text += edge(a).text;
                        result.firstHeadLine = text;
                    }
                }
                before = edge(cellLine.back());
            }
        }
    }

    // Whether only characters lie between the two elements of the paragraph;
    // with spaces false, only run starts and styles.
    static bool charactersBetween(TextParagraphService* p, int from, int to, bool spaces = true)
    {
        for (int k = from + 1; p != nullptr && k < to; ++k) {
            const auto* word = dynamic_cast<TextWordElement*>(p->getElement(k));
            if (spaces ? word == nullptr : word != nullptr) {
                return false;
            }
        }
        return p != nullptr;
    }

    void readAsText(const TextPage* side, Side& result)
    {
        for (const TextLine* line : side->lines) {
            if (line->tableRow != nullptr) {
                readCells(line, result);
                continue;
            }
            if (line->areas.empty()) {
                continue;
            }
            checkHyphen(line, result);
            checkSpaces(line, result);
            checkWidths(line, result);
            checkColumn(side, line, result);
            const LineEdge first = edge(line->areas.front());
            // A line of five characters or fewer (a text size of many em) ends
            // where its room ends: the line-end rules begin past five.
            if (previousAreas > 5 && !isCode(line->paragraph, result.last.element) && splitsWord(result.last, first)) {
                if (result.splitWords++ == 0) {
                    result.firstSplit = result.last.text + "|" + line->getText();
                }
                result.apostropheSplits += isApostrophe(result.last.text) || isApostrophe(first.text) ? 1 : 0;
            }
            const bool goesOn = result.last.paragraph >= 0 && result.last.paragraph == first.paragraph;
            const ConfigCoreService* settings = facade.getConfigCoreService();
            const auto listed = [](const std::vector<std::string>& list, const std::string& text) {
                return std::find(list.begin(), list.end(), text) != list.end();
            };
            // A mark before a space the break passed over closes what went before ("„слово“ далі").
            const bool adjoining = goesOn && charactersBetween(line->paragraph, result.last.element, first.element, false);
            if (adjoining && listed(settings->getTailCharList(), result.last.text) && result.openAtEnd++ == 0) {
                result.firstOpenAtEnd = result.last.text + "|" + line->getText();
            }
            if (goesOn && listed(settings->getHeadCharList(), first.text) && isWideMark(first.text) &&
                result.closeAtStart++ == 0) {
                result.firstCloseAtStart = line->getText();
            }
            previousAreas = static_cast<int>(line->areas.size());
            if (startsWithHead(result.last, first, line->paragraph) && result.headStarts++ == 0) {
                result.firstHeadLine = line->getText();
            }
            // After the book's own line break the next line begins anew:
            // the line-end rules judge only the breaks the layout chose.
            result.last = line->endsWithBreak ? LineEdge() : edge(line->areas.back());
        }
    }

    // Code wider than a line breaks at a letter without a hyphen.
    static bool isCode(const TextParagraphService* p, int element)
    {
        const TextWordElement* w = wordAt(p, element);
        return w != nullptr && w->style != nullptr && !Hyphenation::takesHyphen(w->style->language);
    }
    static bool isApostrophe(const std::string& text) { return text == "'" || text == "\u2019" || text == "\u02BC"; }
    static bool isWideMark(const std::string& text)
    {
        UnicodeUtil::Ucs4Char c = 0;
        UnicodeUtil::firstChar(c, text);
        return CharWidthClass::eastAsianWidth(c) == CharWidthClass::Wide;
    }

    // Whether the nearest character on the line before areas[k] that is
    // neither a space nor of ambiguous width is wide.
    static bool wideTextBefore(const std::vector<ElementArea*>& areas, std::size_t k)
    {
        while (k-- > 0) {
            const auto* w = dynamic_cast<const TextWordElement*>(areas[k]->element);
            UnicodeUtil::Ucs4Char c = 0;
            if (w == nullptr || UnicodeUtil::firstChar(c, w->text) == 0) {
                return false;
            }
            const CharWidthClass::Strong strong = CharWidthClass::strongOf(c);
            if (strong != CharWidthClass::NoText) {
                return strong == CharWidthClass::WideText;
            }
        }
        return false;
    }

    // A quote or apostrophe of ambiguous width set as a wide cell next to a
    // narrow letter.
    static void checkWidths(const TextLine* line, Side& result)
    {
        const std::vector<ElementArea*>& areas = line->areas;
        const auto narrowLetter = [&](std::size_t k) {
            const auto* w = k < areas.size() ? dynamic_cast<const TextWordElement*>(areas[k]->element) : nullptr;
            return w != nullptr && !areas[k]->wide && UnicodeUtil::isWordLetter(w->text);
        };
        for (std::size_t k = 0; k < areas.size(); ++k) {
            const auto* w = dynamic_cast<const TextWordElement*>(areas[k]->element);
            UnicodeUtil::Ucs4Char c = 0;
            if (w == nullptr || !areas[k]->wide || UnicodeUtil::firstChar(c, w->text) == 0 ||
                CharWidthClass::eastAsianWidth(c) != CharWidthClass::Ambiguous) {
                continue;
            }
            // Between letters: after a narrow one, or before one where no wide text precedes it
            // (past spaces: a quote after Chinese text and a space is in Chinese text).
            if (k > 0 && (narrowLetter(k - 1) || (!wideTextBefore(areas, k) && narrowLetter(k + 1)))) {
                if (result.wideQuotes++ == 0) {
                    result.firstWideQuote = line->getText();
                }
            }
        }
    }

    // The text column's right edge on the side (a spread's right side lies
    // one page width further): a character's advance past it is a line the
    // reader sees overrun the column. Closing marks may hang past it by one
    // cell of the line's text size.
    void checkColumn(const TextPage* side, const TextLine* line, Side& result) const
    {
        int offset = 0;
        for (const TextLine* l : side->lines) {
            for (const ElementArea* a : l->areas) {
                offset = a->xStart >= area.width ? area.width : offset;
            }
        }
        const int edge = offset + area.sideMargin + area.readWidth;
        const std::vector<std::string>& head = facade.getConfigCoreService()->getHeadCharList();
        const int cell = facade.getFontSize(line->style);
        int past = 0;
        for (const ElementArea* a : line->areas) {
            const auto* w = dynamic_cast<const TextWordElement*>(a->element);
            if (w == nullptr || w->text == " ") {
                continue;
            }
            const bool hangs = std::find(head.begin(), head.end(), w->text) != head.end();
            past = std::max(past, a->xEnd - edge - (hangs ? cell : 0));
        }
        if (past > 0) {
            if (result.pastColumn++ == 0) {
                result.firstPastColumn = line->getText() + " (" + std::to_string(past) + " px)";
            }
            if (past > result.furthestPast) {
                result.furthestPast = past;
                result.furthestPastLine = line->getText();
            }
        }
    }

    static const TextWordElement* wordAt(const TextParagraphService* p, int k)
    {
        if (p == nullptr || k < 0 || k >= static_cast<int>(p->getParagraphElementCount())) {
            return nullptr;
        }
        return dynamic_cast<const TextWordElement*>(const_cast<TextParagraphService*>(p)->getElement(k));
    }
    static bool isLetter(const TextWordElement* w) { return w != nullptr && UnicodeUtil::isWordLetter(w->text); }

    // A line that ends with the hyphen the layout adds: the word it breaks
    // (the letters before it on the line, the next line's after it) breaks
    // where its dictionary allows.
    static void checkHyphen(const TextLine* line, Side& result)
    {
        const std::vector<ElementArea*>& areas = line->areas;
        if (areas.size() < 2 || line->paragraph == nullptr) {
            return;
        }
        const ElementArea* hyphen = areas.back();
        const auto* sep = dynamic_cast<const TextWordElement*>(hyphen->element);
        const int at = hyphen->position.getElementIndex();
        const TextParagraphService* p = line->paragraph;
        // The layout's own hyphen stands for no element of the paragraph.
        if (sep == nullptr || sep->text != "-" || wordAt(p, at) == sep || !isLetter(wordAt(p, at))) {
            return;
        }
        std::vector<std::string> word;
        int first = at;
        while (isLetter(wordAt(p, first - 1)) && at - first <= Hyphenation::MaxWordSide) {
            --first;
        }
        for (int k = first; isLetter(wordAt(p, k)) && k - at <= Hyphenation::MaxWordSide; ++k) {
            word.push_back(wordAt(p, k)->text);
        }
        const QTTextStyle* style = wordAt(p, at)->style;
        const std::string language = style != nullptr ? style->language : std::string();
        const auto textAt = [&](int k) { return wordAt(p, k) != nullptr ? wordAt(p, k)->text : std::string(); };
        if ((!Hyphenation::takesHyphen(language) || Hyphenation::isNamePart(textAt(first - 2), textAt(first - 1))) &&
            result.nameHyphens++ == 0) {
            result.firstNameHyphen = line->getText();
        }
        const bool tooLong = at - first > Hyphenation::MaxWordSide ||
                             static_cast<int>(word.size()) - (at - first) > Hyphenation::MaxWordSide;
        if (!tooLong && !Hyphenation::allows(word, language, at - first) && result.badHyphens++ == 0) {
            std::string shown;
            for (std::size_t k = 0; k < word.size(); ++k) {
                shown += (static_cast<int>(k) == at - first ? "-" : "") + word[k];
            }
            result.firstBadHyphen = shown + " (" + language + ")";
        }
    }

    // Between two words a space keeps at least its own width, on either side
    // of the word before it: right-to-left text has the word after it on its
    // left.
    static void checkSpaces(const TextLine* line, Side& result)
    {
        const std::vector<ElementArea*>& areas = line->areas;
        for (std::size_t k = 1; k + 1 < areas.size(); ++k) {
            const auto* space = dynamic_cast<const TextWordElement*>(areas[k]->element);
            const int gap = std::max(areas[k + 1]->xStart - areas[k - 1]->xEnd, areas[k - 1]->xStart - areas[k + 1]->xEnd);
            if (space == nullptr || space->text != " " || gap >= areas[k]->xEnd - areas[k]->xStart) {
                continue;
            }
            if (result.touching++ == 0) {
                const auto* before = dynamic_cast<const TextWordElement*>(areas[k - 1]->element);
                const auto* after = dynamic_cast<const TextWordElement*>(areas[k + 1]->element);
                result.firstTouching = line->getText() + " (between \"" + (before ? before->text : "") + "\" and \"" +
                                       (after ? after->text : "") + "\": " +
                                       std::to_string(gap) + " of " +
                                       std::to_string(areas[k]->xEnd - areas[k]->xStart) + " px)";
            }
            return;
        }
    }

    static std::set<qint64> placedOn(const TextPage* side)
    {
        std::set<qint64> placed;
        for (const TextLine* line : side->lines) {
            for (const ElementArea* a : line->areas) {
                placed.insert(a->position.getCurrentNumber());
            }
            if (line->tableRow != nullptr) {
                for (const auto& unit : line->tableRow->units) {
                    for (const auto& cellLine : unit->cellLines) {
                        for (const ElementArea* a : cellLine) {
                            placed.insert(a->position.getCurrentNumber());
                        }
                    }
                }
            }
        }
        return placed;
    }

    // Whether the side's last line stops where the next page starts although
    // the engine, laying the paragraph out freely, puts more on that line.
    bool endsEarly(const TextPage* side, const PageIndexHandle& page)
    {
        PageIndexHandle next = page;
        Position start;
        if (side->lines.empty() || !facade.getParseFinishData()->getNextPage(&next)) {
            return false;
        }
        facade.getParseFinishData()->getPositionByPageIndex(&next, &start);
        const TextLine* last = side->lines.back();
        if (last->tableRow != nullptr || last->areas.empty() || last->paragraph == nullptr ||
            last->paragraph->getBlockIndex() != start.getBlockIndex() ||
            last->paragraph->getParagraphIndex() != start.getParagraphIndex()) {
            return false;
        }
        TextPage scratch;
        TextLine* free = layout.processTextLineInternal(&scratch, nullptr, last->paragraph, nullptr,
                                                        last->areas.front()->position.getElementIndex(), false, false);
        if (free == nullptr) {
            return false;
        }
        scratch.lines.push_back(free);
        // The free line's areas leave the page's map with the scratch page.
        if (Page* shown = facade.getPage()) {
            for (ElementArea* a : free->areas) {
                const auto found = shown->areaMap.find(a->position.getCurrentNumber());
                if (found != shown->areaMap.end() && found->second == a) {
                    shown->areaMap.erase(found);
                }
            }
        }
        return free->nextElement > start.getElementIndex();
    }

    AbstractReadService& facade;
    ReadAreaConfig area;
    TextPageService& layout;
    // Characters on the last text line read, across the turn to the next side.
    int previousAreas = 0;
};
