#pragma once

#include "core/foundation/css/TextStyle.h"
#include "core/foundation/model/ReaderImageSizeHY.h"
#include "core/parse/host/ReadAreaConfig.h"
#include "reader/engine/page/PageCursors.h"

#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AbstractReadService;
class CharWidthCache;
class ConfigCoreService;
class ElementArea;
class ElementPosition;
class LocalService;
class Page;
class Position;
class QTTextStyle;
class TableRow;
class TextElement;
class TextImageElement;
class TextLine;
class TextPage;
class TextParagraphService;
class TextStyleElement;
class TextWordElement;

// Lays out the pages of the open book: lines from paragraphs, the line-end
// rules, alignment and justification, table rows, and the page sides from the
// page starts the parse recorded up to the next page's start. Used under the
// reading service's mutex only.
class TextPageService {
public:
    // How many pages' worth of lines of the reading size a side may hold before it is cut.
    static constexpr int OverrunPages = 4;

    TextPageService(AbstractReadService* service, bool logMissingPage);
    ~TextPageService();
    TextPageService(const TextPageService&) = delete;
    TextPageService& operator=(const TextPageService&) = delete;

    // Re-reads the reading area and the reading font from the settings and
    // forgets what was measured with the old ones. Done at construction, and
    // before a page is built when the settings changed since they were read.
    void updateReadAreaConfig();
    void setReadAreaConfig(const ReadAreaConfig& config) { area = config; }
    const ReadAreaConfig& getReadAreaConfig() const { return area; }
    // Whether two areas lay out alike.
    static bool sameArea(const ReadAreaConfig& a, const ReadAreaConfig& b);

    // A paragraph a page was laid out from, as the facade gave it.
    struct LoadedParagraph {
        int block;
        int paragraph;
        TextParagraphService* service;
    };

    // Pages: the shown cursors' page or spread, or the one the cursors name,
    // into the page given, whose area map takes the areas placed.
    bool prepareSinglePage(Page* page);
    bool prepareDoublePage(Page* page);
    bool prepareSinglePage(Page* page, const PageCursors& at);
    bool prepareDoublePage(Page* page, const PageCursors& at);
    // Every paragraph the last page or spread asked for, in the order asked.
    const std::vector<LoadedParagraph>& paragraphsOfLastPage() const { return asked; }
    bool preparePageByPageIndex(TextPage* side, Page* page, Position* start, Position* end, ElementArea* previous);
    void buildTextLineToPage(TextPage* side, ElementPosition* start, ElementPosition* end, ElementArea* previous);
    static bool isPageOver(const ElementPosition* target, const ElementPosition* cursor);
    void arrangeTextLinePortraitCoordinate(TextPage* side);
    void arrangeElementAreaPortraitCoordinate(int xOffset, TextPage* side);
    void handleBlockStyle(int left, TextPage* side);

    // Lines.
    TextLine* processTextLineInternal(TextPage* page, ElementArea* previous, TextParagraphService* p,
                                      ElementPosition* end, int start, bool, bool trace);
    static TextStyleElement* parserDataForStyle(TextParagraphService* p);
    int getWordWidth(TextParagraphService* p, int index, TextWordElement* e, int size, bool nextIsWide);
    // The width the facade measures for the text at the size; a character's
    // width is asked once per size until the settings change.
    int charWidth(int size, const std::string& text);
    // The width of the narrow character e, element index of p, as the shaper
    // draws it within its word: an Arabic letter is measured in the form its
    // neighbours give it, those of its run (the same style, no other element
    // between), as the paginator measures it and the word is drawn.
    int letterWidth(int size, TextParagraphService* p, int index, const TextWordElement* e);
    ElementArea* makeElementAreaToTextLine(int x, int index, TextWordElement* e, TextLine* line,
                                           TextParagraphService* p);

    // Line ends.
    bool isHead(const std::string* text) const;
    bool isTail(const std::string* text) const;
    bool nextRowHeadHandler(int i, TextLine* line, TextParagraphService* p, TextPage* page);
    // Whether c, a mark of the head list, begins a word of code right after
    // the line's last character, a space.
    static bool beginsCodeWord(const TextWordElement* c, const TextLine* line);
    bool rowTailHandler(int i, TextLine* line, TextPage* page);
    // The line ends inside a word at character i: it breaks where the word's
    // dictionary allows, with a hyphen, or the word goes down whole.
    void breakWord(int i, TextLine* line, TextParagraphService* p, TextPage* page);
    // Marks of the tail list that end the line right before its nextElement
    // (run starts and styles between) go down with what follows them.
    void takeOpeningMarksDown(TextLine* line, TextParagraphService* p);
    bool englishTailHandler(std::string text, int x, int i, TextLine* line, TextParagraphService* p,
                            TextPage* page);
    // After the line kept the end of a run: a mark of the head list that
    // begins the next run joins the line too.
    void pullMarkAfterRun(TextLine* line, TextParagraphService* p, TextPage* page);
    // Takes a off the line: out of the list, the area map and the chain, and released.
    void remove(ElementArea* a, std::vector<ElementArea*>* list);
    void removeElementAreaFromMap(ElementArea* a);

    // Alignment and justification.
    void handleAlignment(TextLine* line);
    void handleWordSpace(TextLine* line);
    // Moves right-to-left text to where it reads, after alignment and justification.
    void handleDirection(TextLine* line);

    // Tables.
    void loadTableUnitWidthByParagraphIndex(Position* first);
    void loadTableUnitWidth(TextParagraphService* row);
    int handleTR(TextLine* line, TextParagraphService* row, TextPage* page);
    const std::map<int, int>& getColumnWidths() const { return columnWidths; }

    // A style length in pixels against base: 0 unless its value is above 0.
    int getAttributeValue(const TextStyle::Unit* unit, int base) const;

private:
    class Building;

    // The facade's paragraph, noted for paragraphsOfLastPage.
    TextParagraphService* load(Position* position);
    // The page whose area map takes the areas: the one being prepared, else the shown one.
    Page* mappedPage();
    // The facade's font size of the style: asked for every element laid out,
    // it follows from the style's font-size unit alone while the settings
    // stay, so the last answer is kept until the unit or the settings change.
    int fontSize(QTTextStyle* style);
    void enterIntoAreaMap(ElementArea* area);
    // The height a line adds to a side whose line spacing is all given up,
    // after the line before it (null for the first).
    int tightHeight(const TextLine* line, const TextLine* before) const;
    // Takes a line that did not go on the side off the page: its areas and itself.
    void discardLine(TextLine* line);
    // The displayed size the parse recorded for the image; 0 x 0 when none.
    ReaderImageSizeHY thumbnailSize(const TextImageElement* image);
    // Places the character after the area `after` and chains it there.
    ElementArea* placeAfter(ElementArea* after, int x, int index, TextWordElement* e, TextLine* line,
                            TextParagraphService* p);
    void alignAndJustify(TextPage* side);
    void arrangeSide(int xOffset, TextPage* side);
    void arrangeTableRow(int left, TextLine* line);
    void startTable(TextParagraphService* table);
    int fontDescent(int pixelSize);
    // How far a character of the style sits below the line's baseline:
    // raised for a superscript, lowered for a subscript, 0 otherwise.
    int scriptDrop(const QTTextStyle* style) const;
    // updateReadAreaConfig when the settings' area or font differ from those read.
    void followSettings();
    // A cell's width as set by its style, 0 when unset or given in px.
    int cellWidth(const QTTextStyle* style) const;
    // The least width of a column.
    int narrowestCell() const;
    // The width the row's cells without a width of their own share.
    int rowShare(TextParagraphService* row) const;
    // Where a page from start without a next page ends: the last element of
    // the last block with paragraphs; until the book is laid out and
    // numbered, of start's block at the latest (a later block may hold text
    // of its own pages already). The walk is traced when asked.
    bool loadFinalPosition(Position* end, bool traced, const Position& start);

    AbstractReadService* service;
    ConfigCoreService* config;
    ReadAreaConfig area;
    ReadAreaConfig settingsArea;  // the settings' area when last read; area may be set apart from it
    bool logMissingPage;
    QString fontFamily;
    // Widths asked of the facade and descents of the reading font per pixel
    // size, for the font and area last read.
    std::unique_ptr<LocalService> facadeWidths;
    std::unique_ptr<CharWidthCache> widths;
    std::map<int, int> descents;
    // The descent last asked for: a page's characters mostly share one size.
    std::pair<int, int> lastDescent{0, 0};
    // The room limit and font size of the line being built, for the line-end
    // rules that bound how far characters may overhang the row.
    int rowLimit = 0;
    int rowFont = 0;
    struct KnownSize {
        bool styled = false;
        TextStyle::Unit unit;
        int size = 0;
    };
    std::optional<KnownSize> lastSize;
    std::map<int, int> columnWidths;
    std::vector<TableRow*> tableRows;
    // The page being prepared, while it is.
    Page* building = nullptr;
    std::vector<LoadedParagraph> asked;
};
