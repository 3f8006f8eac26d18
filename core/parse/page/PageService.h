#pragma once

#include "core/foundation/css/TextStyle.h"
#include "core/foundation/model/BookModel.h"
#include "core/foundation/model/PlatformType.h"
#include "core/foundation/model/Position.h"
#include "core/foundation/model/ReaderImageSizeHY.h"
#include "core/foundation/model/TextType.h"
#include "core/foundation/text/CharWidthClass.h"
#include "core/foundation/text/UnicodeUtil.h"
#include "core/parse/page/CharWidthCache.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class AppLogger;
class LocalService;
struct ReadAreaConfig;

// The parse-time paginator. While a content file is parsed it simulates the
// reading engine's rows and pages with the same reading area, in integer
// pixels, and records in the block's page map where every page starts
// (block, paragraph, element) plus the block's page count. The reading engine
// later fills each page from its recorded start, so element counting here must
// follow the block data exactly (see core/foundation/block/BLOCK_FORMAT.md):
// inside a paragraph, each run start, style, character (CR and LF included) and
// image is one element; run ends are none. A page start always names an
// element that is there: one that would fall after a paragraph's last element
// moves to the next paragraph's start, and an empty last page is dropped.
//
// Images at the start of a row wait until what follows shows how they are
// placed (inside the row or on rows of their own). They are counted where the
// block data holds them, when they arrive; a page that begins while they wait
// begins at the first of them not yet placed.
//
// A block's pagination depends on the block's content only: every block starts
// from the same row and paragraph state, and the lone-image first page applies
// to the book's first block only. Passes that start at different blocks
// therefore record the same pages.
//
// One instance per parse pass, used by that pass's thread only.
class PageService {
public:
    // Width class of a character: a wide cell (CharWidthClass), else by its
    // UTF-8 length.
    enum WordType : int {
        NoWord = 0,      // an empty window slot
        FourByte = 1,
        WideCell = 2,    // Chinese, Japanese and other wide characters
        TwoByte = 3,     // a narrow character of two or three bytes
        OneByte = 4
    };

    // Key of the page-count entry in every page map.
    static constexpr int BlockTotalPageCount = BookModel::BlockTotalPageCount;

    // Trace selection, set together before a parse (BookModelService::setPageDebug):
    // paragraphs startParagraphIndex <= p < endParagraphIndex of debugBlockIndex
    // are traced, with every character's width when isShowWordInfo is set.
    static std::atomic<int> debugBlockIndex;
    static std::atomic<int> startParagraphIndex;
    static std::atomic<int> endParagraphIndex;
    static std::atomic<bool> isShowWordInfo;

    // The host service must outlive the paginator; the configuration is read
    // here once. The line-breaking lists of BookModel are copied here too, so a
    // later change of them does not reach a running pass.
    PageService(ReadAreaConfig* readAreaConfig, LocalService* localService, PlatformType platformType, bool debug);
    ~PageService();
    PageService(const PageService&) = delete;
    PageService& operator=(const PageService&) = delete;

    // Begins a block: page 0 starts at (block, 0, 0), and the page map keeps
    // no page from 0 on of an earlier pagination. The page map (the model's
    // entry for the block) and the model's table lock must outlive the block;
    // every page record is written under the lock. A null page map records
    // nothing.
    void startBlock(int block, BookModel::PageMap* pageMap, std::mutex& tableLock);
    // Ends the block. A last page that would begin after the block's last
    // element holds nothing: it leaves the page map and the page count, and the
    // answer is true (anchors recorded on it belong to the page before, now the
    // current one). A block read from no file (a spine entry naming no file of
    // the book) keeps not even its first page, so it makes no blank page.
    bool endBlock(bool fromFile = true);

    void startParagraph(int paragraph, TextType kind);
    // Applies the paragraph's style and opens its first row.
    void addParagraphStyle(const TextStyle* style);
    void endParagraph();
    void startTextType(TextType kind);
    void endTextType();
    // A run style; a line-break run's style feeds a line.
    void addStyle(const TextStyle* style);
    // A page background image makes the page non-empty.
    void addPageStyle(const TextStyle* style);
    // Fills rows with one piece of the paragraph's UTF-8 text. When the piece
    // is part of a longer run of text (no element between), before and after
    // are the run's nearest letters around it that are not marks
    // (ArabicJoining), which an Arabic letter at its edge joins.
    void addData(const std::string& text, UnicodeUtil::Ucs4Char before = 0, UnicodeUtil::Ucs4Char after = 0);
    // Places or queues an image of this displayed size; the caller keeps the record.
    void addImage(const ReaderImageSizeHY* size);
    // Reserves a block of that height (table rows, gaps); returns the height left.
    int addHeight(int height, const std::string* text);

    // While held, pages break as always but none is recorded in the page map
    // or told to the page-start watcher: a pass that begins a block at a
    // place before the page it is to start from (a re-layout from the
    // reader's place) counts its way there first. Set before startBlock.
    void holdPageRecords(bool held) { recordsHeld = held; }
    // Ends the current row and page before the element at (paragraph,
    // element), which the cursor has reached, and starts page 0 of the block
    // there, recorded from now on: the next row begins with that element and
    // owes nothing to the rows before. At a paragraph's start (element 0,
    // before startParagraph) the paragraph's style opens that row.
    void breakPageAt(int paragraph, int element);
    // Whether text or an image of the pass has come; a pass that begins a
    // block of the book's first at a later place says whether any came before.
    bool isContentSeen() const { return !isFirstContentElement; }
    void setContentSeen(bool seen) { isFirstContentElement = !seen; }

    // Called with the page's index each time a new page of the block has its
    // start recorded (not when a start is moved), on the paginator's thread
    // and inside its call: it must not call the paginator.
    void onPageStart(std::function<void(int page)> watcher) { pageStarted = std::move(watcher); }
    // Inside addData (a page-start watcher): the bytes of its text counted so
    // far; a row break may still pull a mark or two after them onto the row.
    std::size_t getTextCounted() const { return static_cast<std::size_t>(textCounted); }

    // Accounts for the row that begins now; 0 stands for the font size.
    // Returns the height the row takes, line space included.
    int newRow(int rowHeight);
    void lineFeed();
    // A page break is nextPage followed by recordPageIndex. Once a block has
    // as many pages as its page map can name, the last page takes the rest.
    void nextPage();
    void recordPageIndex();
    // An image at the cursor inside a row (its size is replaced by the last run
    // style's width and height when those are set), counted once placed.
    void textImage(ReaderImageSizeHY& image);
    void insertEndOfSectionParagraph();
    void insertPseudoEndOfSectionParagraph();

    int getPageIndex() const { return pageIndex; }
    int getElementIndex() const { return elementIndex; }
    int getParagraphIndex() const { return paragraphIndex; }
    int getCurrentOverplusHeight() const { return currentOverplusHeight; }
    // The start recorded for the current page (owned by the model), or null.
    const Position* getPosition() const;
    // The cursor as a position, clamped to what a position number can name
    // (as every recorded start is).
    Position getCurrentPosition() const;
    // Writes the cursor into position; nothing for null.
    void getNowPosition(Position* position) const;

    bool testPage() const { return currentOverplusHeight < lineSpace + rowFontHeight; }
    // The style's length for key in pixels (base 0 means the configured font
    // size); 0 when the style lacks it.
    int toPixel(const TextStyle* style, TextStyle::Style key, int base) const;
    // Whether the current paragraph is a list or table container, which this
    // class does not paginate (tables go through addHeight).
    bool isHandle() const;
    bool isDebug() const;
    bool isDebugPagraph() const;
    bool isPrintElementContentDebug() const;

    // Line filling.
    // Fixed width of a character code at a font size (Android); the font size
    // itself when none is known.
    int getCharWidth(int fontSize, int code) const;
    // The no-line-head rule: the overflowing character c stays on the row, and
    // so do the no-line-head characters after it that reach at most one
    // character cell past the row (position moves past them). When they
    // reach further none stays: the character before c goes down with c,
    // unless it is such a mark too (then the other rules decide: false).
    bool nextRowHeadHandler(std::string_view text, int& position, std::string_view c);
    // The no-line-tail rule: the next row starts at the no-line-tail character
    // before the overflowing one (or the one before that).
    bool rowTailHandler(int& position);
    // The Latin word rule; position is where the next row will start.
    bool englishTailHandler(std::string_view text, int& position);
    bool checkRowHeadChar(std::string_view c) const;
    bool checkRowTailChar(std::string_view c) const;
    // Whether the character at position is a no-line-head character; its byte
    // length goes to length (0 past the end).
    bool checkRowHeadNextWord(std::string_view text, int position, int& length) const;
    // The character at position, empty at or past the end.
    static std::string_view getStringFromData(std::string_view text, int position);
    // Pushes a measured character (its offset and length in the current text)
    // into the recent-character window, dropping the oldest.
    void backWord(int position, int length, WordType kind);

private:
    // An element of the current block.
    struct Place {
        int paragraph;
        int element;
    };
    // An image waiting to be placed, and where the block data holds it.
    struct PendingImage {
        ReaderImageSizeHY size;
        Place place;
    };
    enum class Placement { OwnRows, InRow, ByWidth };

    struct WindowSlot {
        int position = 0;  // byte offset in the text being filled
        int length = 0;
        WordType kind = NoWord;
        int element = 0;   // element index in the paragraph
        int width = 0;     // the width it took on its row
        // Of a text filled before the current one (only run starts and styles
        // between): its bytes are kept here, its position means nothing.
        bool earlier = false;
        // The first character of a text that went on from the character
        // kept before it: only run starts and styles lie between them.
        bool pastRunStart = false;
        std::array<char, 4> bytes{};
        // Of an earlier text, in the rules' window: the engine's width of an
        // Arabic letter or mark in the form its text gave it; -1 for any
        // other character.
        int joinedWidth = -1;
    };
    static constexpr int WindowSize = 6;
    // The characters kept behind the window: a word the row's end breaks
    // (up to Hyphenation::MaxWordSide letters before the break and the marks
    // after it) may go down whole, from an earlier text too.
    static constexpr int HistorySize = 64;

    // Row and paragraph state back to its start values, for a new block.
    void resetBlockState();
    // A page break recorded at the first element not yet placed.
    void pageBreak();
    void pageBreakAt(int paragraph, int element);
    // Records the current page as starting at that element.
    void recordPageStart(int paragraph, int element);
    // The first element not yet placed: the waiting image being placed or
    // first in line, else the cursor.
    Place firstUnplaced() const;
    // Whether the current page's start lies in that paragraph at or after that
    // element: an image there already opens the page.
    bool pageStartsFrom(int paragraph, int element) const;
    // Whether the current page's start was recorded at the cursor of a
    // paragraph that counts its elements, with nothing counted since.
    bool pageStartAtCursor() const;
    // Notes that something shown (a character, a line end, an image, a
    // reserved height) lies at that element.
    void noteContent(Place at) { lastContent = at; }
    // Whether anything shown lies at or after the current page's start:
    // paragraph starts, styles and margins alone leave a page blank.
    bool pageHoldsContent() const;
    void consumeMargin(int margin);
    // The width of a row of the current paragraph.
    int rowRoom() const;
    // Takes a row of this height off the page, breaking the page first when
    // the row does not fit.
    void takeRowHeight(int height);
    // Height, width and per-page flags of a fresh page.
    void clearPage();
    // When the book's first content is an image, places it alone on page 0
    // and answers true.
    bool placeLoneFirstImage();
    void placePendingImages(Placement placement);
    void releasePendingImages()
    {
        pendingImages.clear();
        placingImage = 0;
    }
    // Place the image that stands at the first unplaced element; counting it
    // is left to the caller (a waiting image is counted already).
    void placeOnOwnRows(ReaderImageSizeHY& image);
    void placeInRow(ReaderImageSizeHY& image);
    // Bounds an image about to be placed and answers where it stands.
    Place prepareImage(ReaderImageSizeHY& image);

    // Slot Wk of the window, W5 the newest; the places of characters filled
    // again after a row break stay empty until they are.
    const WindowSlot& slot(int k) const { return WindowSize - 1 - k < windowHeld ? held(WindowSize - 1 - k) : noSlot; }
    // The character kept `back` places before the newest (0: the newest).
    const WindowSlot& held(int back) const
    {
        return back < slotsHeld ? window[(newestSlot + HistorySize - back) % HistorySize] : noSlot;
    }
    std::string_view slotText(int k) const { return textOf(slot(k)); }
    std::string_view textOf(const WindowSlot& s) const;
    // The element index just past the slot's character.
    int endOf(const WindowSlot& s) const
    {
        const std::string_view c = textOf(s);
        return s.element + UnicodeUtil::utf16Units(c.data(), static_cast<int>(c.size()));
    }
    // Whether Wk holds a character the rules may use: one of this text, or
    // of an earlier text on the current row.
    bool onRow(int k) const { return onRow(slot(k)); }
    bool onRow(const WindowSlot& s) const;
    void remember(int position, int length, WordType kind, int element, int width);
    // Whether the characters kept from `back` places before the newest on
    // follow one another in the paragraph, run starts and styles aside.
    bool keptInARow(int back) const;
    void clearWindow();
    // At the end of a text: its characters stay in the window as earlier ones.
    void keepWindow();
    // Moves the count newest characters of the window (those it holds) to the
    // next row. Characters of an earlier text go down as carriedFrom and
    // carriedWidth, and this text is then filled again from its start.
    void moveToNextRow(int& position, int count);
    // After a row break: forgets the characters of this text that the next
    // row fills again.
    void dropFilledAgain();
    // Breaks the row after the character that overflowed; returns where the
    // next row starts.
    int breakRow(std::string_view text, int position);
    // When a row broke at the end of the last text after a mark of the head
    // list and this text follows it with no element between, the marks that
    // begin this text settle the break (settleHangingMarks); when a row kept
    // the end of the last run and this text follows only run starts and
    // styles, a mark that begins this text joins the broken row: counted, and
    // the byte length it takes of the text is returned; else 0.
    int pullHeadMark(std::string_view text);
    // For a text that follows, with no element between, the text whose last
    // characters were head marks that hung past the broken row: the engine
    // sees one run of marks. Those that begin this text hang with them while
    // all reach one character cell past the edge at most; past that none
    // hangs and the character before them goes down with them, beginning
    // the new row. A text of marks that all hang leaves the decision to the
    // next text, as the marks may go on there. Answers the bytes of this
    // text the broken row takes.
    int settleHangingMarks(std::string_view text);
    // The next `marks` characters of this text hang on the broken row: the
    // new row, and the page that began at it when pageAtRow, begin after them.
    void joinBrokenRow(int marks, bool pageAtRow);
    // The newest `down` characters kept of an earlier text, those after the
    // broken row's first (element brokenRowBegin), go down after all: the new
    // row begins with them, and with widthAfter more of what followed them,
    // and so does the page that began at the new row. False when none can.
    bool beginRowWithHeld(int down, int brokenRowBegin, int widthAfter, bool pageAtRow);
    // The engine's choice for a narrow character that overflowed the row by
    // overhang, followed by s1, s2 and s3 of its run (empty past the run's
    // end): how many of them stay on the row with it (a space after it is
    // passed over as well: skip), or -1 when it goes down.
    // kinds: of s1 and s2.
    // widths: the engine's widths of s1 and s2.
    int squeezedAfter(int overhang, const std::array<std::string_view, 3>& after, const WordType (&kinds)[2],
                      const std::array<int, 2>& widths, bool& skip);
    // The row ends inside a word at the character that overflowed (the
    // window's newest, `position` just after it): the row breaks where the
    // word's dictionary allows, as the engine breaks its line.
    // cSlot is the window slot of the letter that goes down first (5 for the
    // overflowing character itself); the characters after it go down too.
    void breakWord(std::string_view text, int& position, int cSlot = 5);
    // Where the engine breaks the word whose letter c, kept cBack places
    // before the newest, did not fit on a row whose first character or
    // picture is element rowStartsAt: the word is the letters before c, back
    // through the kept characters while their elements follow one another,
    // then c and the letters after it, kept ones and then those `text` goes
    // on with from byte `from`. `roomAtC` is the row's room left where c
    // begins, at the engine's widths, which the hyphen must fit. Answers how
    // many of the newest kept characters go down.
    int wordBreakCarry(std::string_view text, int from, int cBack, int rowStartsAt, const std::string& wordLanguage,
                       int roomAtC);
    // For a text that follows the text a row break kept the last character
    // of, with no element between: the engine sees one run, so this text's
    // first characters settle the break. Answers the bytes of this text that
    // stay on the broken row.
    int settleSqueezedEnd(std::string_view text);
    // For a text that wide text begins, right after the text before or after
    // run starts and styles only: the narrow character that ended the text
    // before takes the word space before wide text. When it then overflows
    // the row, the row breaks at it. Answers the bytes of this text the
    // broken row takes.
    int gapBeforeWideText(std::string_view text);
    // Moves headMarkElement, squeezedRunCarried and windowCarried past the
    // element counted now when it is a run start or a style (carried), else
    // forgets them.
    void carryPastRunStart(bool carried);
    // The width of the character at position of the text being filled.
    int charWidth(int position, int length, WordType kind);
    // The width the engine gives a character it hangs past the row's edge.
    int engineWidth(std::string_view c, bool wide);
    // The same for the character at position of text, or kept in slot s: an
    // Arabic letter in the form its neighbours give it.
    int engineWidthAt(std::string_view text, int position, bool wide);
    int engineWidthOf(const WindowSlot& s);
    // The engine's width of an Arabic letter or mark of length bytes at
    // position of text, in the form the letters around it there give it (the
    // text being filled also joins the letters around it); -1 for any other
    // character.
    int joinedWidth(std::string_view text, int position, int length);
    // The class of the character at position of the text (the one being
    // filled, whose paragraph's text before counts too): a
    // three-byte character is a wide cell or a narrow one by the text
    // around it.
    WordType kindAt(std::string_view text, int position) const;
    // What the character at position of the text follows.
    CharWidthClass::Context widthContextAt(std::string_view text, int position) const;
    // How many whole three-byte characters from position on fit on the row
    // without overflowing it.
    int wideRunThatFits(const char* data, int position, int n) const;
    static WordType wordType(unsigned char lead);
    static int charLength(unsigned char lead, int remaining);

    // A place clamped to what a position number can hold without colliding
    // with the next paragraph or block.
    void packableIndices(int& paragraph, int& element) const;
    void trace(const std::string& message) const;

    AppLogger* logger;
    PlatformType platformType;
    int lineSpace;
    int wordSpace;
    int pageHeight;
    int rowWidth;
    int configFontSize;
    float scale;
    std::vector<std::string> notRowHeadChars;
    std::vector<std::string> notRowTailChars;
    CharWidthCache widths;

    int blockIndex = 0;
    int paragraphIndex = 0;
    int elementIndex = 0;
    int pageIndex = 0;
    BookModel::PageMap* pageMap = nullptr;
    std::function<void(int page)> pageStarted;
    int textCounted = 0;
    std::mutex* tableLock = nullptr;
    // The block reached the last page its page map can name; later pages go on
    // filling that page.
    bool pageLimitReached = false;
    // Where the current page's start was recorded (not clamped).
    int pageStartParagraph = 0;
    int pageStartElement = 0;
    // The last element of the block that shows something; none yet.
    Place lastContent{-1, -1};
    // The current paragraph has ended; no element of it follows.
    bool paragraphEnded = false;
    // The current page's start lies after the last element of its paragraph:
    // the next paragraph's start replaces it, and at the end of the block the
    // page is empty.
    bool pageStartsAfterParagraph = false;
    mutable bool positionLimitLogged = false;
    bool recordsHeld = false;

    int currentOverplusHeight;
    int currentOverplusWidth;
    int rowFontHeight = 0;
    bool pageEmpty = true;
    bool rowHasText = false;
    // The first element of the row that the last overflow opened; -1 when none.
    int overflowBreakElement = -1;
    int rowBreakHeight = 0;
    bool restoreAtParagraphStart = false;
    bool restoreAtParagraphEnd = false;
    int firstRowReserve = 0;

    TextType paragraphTextType = 0;
    TextType currentTextType = 0;
    int paragraphFontSize;
    int fontSize;
    std::vector<int> fontSizeStack;
    // The language of the text in force (it chooses the hyphenation), pushed
    // and popped with the font sizes.
    std::string language;
    std::vector<std::string> languageStack;
    int textIndent = 0;
    int marginLeft = 0;
    int marginRight = 0;
    int paddingLeft = 0;
    int paddingRight = 0;
    int marginTop = 0;
    int marginBottom = 0;
    int styleLineSpace = 0;
    int styleWidth = 0;
    int styleHeight = 0;
    bool paragraphHasContent = false;
    bool isNullParagraph = true;
    bool isFirstContentElement = true;
    std::vector<PendingImage> pendingImages;
    // The waiting image being placed; those before it are placed.
    std::size_t placingImage = 0;
    bool traced = false;

    // The text addData is filling; window slots point into it.
    std::string_view currentText;
    // What the paragraph's text before the current one leaves for its
    // ambiguous characters (CharWidthClass).
    CharWidthClass::Context textStartWidths;
    // The letters around the text being filled when it is part of a longer
    // run (addData); 0 when none.
    UnicodeUtil::Ucs4Char letterBeforeText = 0;
    UnicodeUtil::Ucs4Char letterAfterText = 0;
    std::array<WindowSlot, HistorySize> window{};
    int newestSlot = HistorySize - 1;
    // Characters kept, and those of the rules' window, newest first.
    int slotsHeld = 0;
    int windowHeld = 0;
    static const WindowSlot noSlot;
    // The element of the current row's first character or picture; -1 while
    // it holds none.
    int rowFirst = -1;
    // Rows begun on the current page, the current one included.
    int rowsOnPage = 0;
    // Where the current row began in the text being filled (-1: before it) and
    // the element index there: a row always keeps its first character.
    // Where the current row begins: a page break the row's taller text calls
    // for moves the whole row, as the engine lays rows out.
    Place rowBegin{0, 0};
    int rowStart = -1;
    int rowStartElement = 0;
    // Where a text that goes on with more marks would start, after head
    // marks that ended a text and broke its row: the element after them,
    // moved past the run starts and styles counted since (the engine sees the
    // marks on both sides of a run's end as one run); -1 when none waits.
    int headMarkElement = -1;
    // With headMarkElement: the element after those marks (where the next row
    // began), how far they reach past the row's edge, the width of those after
    // the one that overflowed (of later texts too), where the row began, its
    // first character or picture and the language of the run.
    int hangingRowEnd = 0;
    int hangingOverhang = 0;
    int hangingMarksWidth = 0;
    int hangingRowBegin = 0;
    int hangingRowFirst = -1;
    std::string hangingLanguage;
    // A row kept the last characters of a run of text past its edge and broke
    // where the run ends (that element); -1 when none. squeezedRunCarried is
    // that element moved past the run starts and styles counted since, -1
    // once anything else came.
    int squeezedRunEnd = -1;
    int squeezedRunCarried = -1;
    // With squeezedRunEnd: how far the character that overflowed reaches past
    // the row's edge (below 0 when only the gap before wide text after it
    // overflowed), how many characters after it were kept, and where its row
    // began.
    int squeezedOverhang = 0;
    int squeezedKept = 0;
    int squeezedRowBegin = 0;
    // That row's first character or picture and the language of the run.
    int squeezedRowFirst = -1;
    std::string squeezedLanguage;
    // The element a text that continues the window's characters would start
    // at (-1: none), and where the current text starts.
    int windowCarried = -1;
    int textStartElement = 0;
    // Set by a row break that moves characters of an earlier text down: the
    // first of them and the width they take; -1 when none moved.
    int carriedFrom = -1;
    int carriedWidth = 0;
};
