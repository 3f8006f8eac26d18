#pragma once

#include "core/foundation/css/TextStyle.h"
#include "core/foundation/model/PlatformType.h"
#include "core/foundation/text/CharWidthClass.h"
#include "core/parse/page/CellLineBreaker.h"
#include "core/parse/page/CharWidthCache.h"

#include <map>
#include <string>
#include <vector>

class AppLogger;
class BookReader;
class LocalService;
struct ReadAreaConfig;

// Estimates the layout of table rows at parse time: shares the reading width
// among a row's cells and fills simulated lines with each cell's text, so the
// paginator can reserve a whole row as one block of its height. The lines are
// those the reading engine lays out in the cell: the text between two cell
// paragraphs or images breaks into lines by CellLineBreaker, a cell paragraph
// or an image ends a line (an image is part of the line it ends), and lines
// are LineSpacing apart; the engine's row must never be taller than the room
// kept for it.
//
// Column widths are fixed by the first row in which a column occurs and hold
// until clear(). Every width is at least one character wide, and every
// simulated line takes at least one character, so any table finishes whatever
// widths it declares.
//
// One instance per parser, used by that parser's thread only.
class TableService {
public:
    // Space a cell keeps free beside its text.
    static constexpr int CellInset = 10;
    // Space between two lines of a cell.
    static constexpr int LineSpacing = 5;

    // The host service and the reader must outlive the service.
    TableService(PlatformType platform, ReadAreaConfig* config, LocalService* localService, BookReader* reader);
    TableService(const TableService&) = delete;
    TableService& operator=(const TableService&) = delete;

    void setDebug(bool debug) { this->debug = debug; }
    bool isDebug() const { return debug; }
    // Forgets the column widths.
    void clear() { tableUnitWidthMap.clear(); }

    // Widths of a row's cells, given their styles in order: percent and em
    // widths first, the rest of the reading width shared by the others.
    // Pixel widths count as none.
    void loadTableUnitWidth(const std::vector<const TextStyle*>& cellStyles);
    // Width of column index; 0 for a column no row has had.
    int getTableUnitWidth(int index) const;

    // Starts a cell whose lines are width pixels wide.
    void init(int width);
    // A cell paragraph begins: a line that holds something ends.
    void startParagraph();
    // An image of that height joins the current line and ends it.
    void addImageLine(int imageHeight);
    // A line break ends the current line; an empty one takes a line of the
    // reading font's height.
    void breakLine();
    // Adds text, measured at the style's font size, to the current line and
    // those after it.
    void getTableUnitHeight(const std::string& text, const TextStyle* style);
    // The cell's height so far: its ended lines with their spacing and the
    // current line.
    int getCurrentHeight() const;

private:
    int fontSizeOf(const TextStyle* style) const;
    // Ends the current line, adding its height and the spacing after it.
    void closeLine(int spacing);
    // Breaks the text added since the last line end into lines; the last of
    // them stays the current line.
    void breakRun();
    // The height of the ended lines and of the current one once the text
    // added since the last line end is broken into lines.
    void settle(int& ended, int& current) const;
    int charWidth(const char* text, int length, int fontSize, bool wide);
    // The width of the narrow character of length bytes at position of the
    // cell's text: an Arabic letter in the form its neighbours there give it
    // (ArabicJoining), as the reading engine measures it.
    int letterWidth(const std::string& text, int position, int length, int fontSize);
    // For an ambiguous character of the cell that nothing before tells the
    // width of: the first text of either kind after byte from.
    CharWidthClass::Strong textAfter(const std::string& text, int from, const std::string& language) const;

    PlatformType platform;
    ReadAreaConfig* config;
    BookReader* reader;
    CharWidthCache widths;
    AppLogger* logger;
    bool debug = false;

    // The line-breaking lists as the parse began, for the breaker.
    std::vector<std::string> headMarks;
    std::vector<std::string> tailMarks;
    CellLineBreaker breaker;
    // What the cell's text so far leaves for an ambiguous character.
    CharWidthClass::Context widthContext;
    std::map<int, int> tableUnitWidthMap;
    int lineWidth = 0;
    // The characters added since the last line end.
    std::vector<CellLineBreaker::Char> run;
    // Height of the cell's ended lines, spacing included.
    int currentHeight = 0;
    // Height of the current line: 0 while it is empty.
    int lineHeight = 0;
    int currentFontSize = 0;
};
