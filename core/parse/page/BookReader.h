#pragma once

#include "core/foundation/css/TextStyle.h"
#include "core/foundation/model/BookModel.h"
#include "core/foundation/model/PlatformType.h"
#include "core/foundation/model/Position.h"
#include "core/foundation/model/ReaderImageSizeHY.h"
#include "core/foundation/model/ResumePoint.h"
#include "core/foundation/model/TextType.h"

#include <cstddef>
#include <map>
#include <set>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class AppLogger;
class BookZipFileService;
class ImageService;
class LocalService;
class PageService;
class TextModel;
struct Book;
struct ReadAreaConfig;

// The per-pass context a content file is written into. Every writing call goes,
// in the same order, to the block encoder (TextModel, only when the pass saves
// block data) and to the paginator (PageService, always), so the element
// numbering of the block data and the paginator's page starts stay in step:
// with or without block data a pass paginates identically.
//
// Character data waits in a buffer: addDataToPageService hands it to the
// paginator, and the next boundary call (run start, paragraph end,
// flushTextBuffer) writes the same text into the block data and empties it.
// Text about to be written that the paginator has not seen is handed to it
// first, so both sides always hold the same characters.
//
// Content never lands outside a paragraph, where the reading engine could not
// reach it: text, runs, styles and images that arrive while no paragraph is
// open first open an implicit paragraph of kind 51 (ensureParagraphOpen, which
// the parser may also call itself with the style it wants).
//
// A position names at most 99,999 elements of a paragraph, so a very long
// paragraph is ended and continued in a new paragraph of the same kind, its
// style and the runs open at that point (kinds, link attributes, styles)
// written again: past LongParagraphElements at the next line break, which the
// paragraph end then stands for; past LongParagraphSpaceElements at the next
// space or sentence end; at LongParagraphHardElements between any two
// characters. The continuation drops the top margin and padding, so only a
// first-line indent (and the bottom margin of the part before) shows the
// break. Shorter paragraphs are written exactly as they come.
//
// A re-layout that begins inside a block (at the reader's place, the anchor)
// paginates the block in two parts. The part from the anchor on is read with
// the anchor set to break there: whatever comes before it is counted but
// neither recorded nor listed (its pages, anchors and images are the other
// part's), and page 0 of the block begins at the anchor. The part before it
// is read with the anchor set to stop there: nothing from the anchor on
// reaches the paginator or the tables. The anchor is reached at the first
// element at or after it that the paginator counts, or at the first
// paragraph after it.
//
// One reader per parse pass, used by that pass's thread only.
class BookReader {
public:
    enum class Anchor { None, BreakAt, StopAt };

    // Kind of the paragraph opened for content found outside any paragraph.
    static constexpr TextType ImplicitParagraphKind = 51;
    // Elements of a paragraph past which it is continued in a new one (see
    // the class comment); the last leaves room below 99,999 for the run
    // starts, styles and images that may follow before the next check.
    static constexpr int LongParagraphElements = 64000;
    static constexpr int LongParagraphSpaceElements = 96000;
    static constexpr int LongParagraphHardElements = 99000;
    // Open runs a continued paragraph writes again at most (each takes up
    // to three elements).
    static constexpr std::size_t MaxContinuedRuns = 256;

    // Nothing given is owned; all of it must outlive the reader. The address map
    // and the two image lists are the pass's own (forward or backward) tables of
    // the model. The encoder is made only when isSaveData is set; it records
    // block addresses and lengths in the two block tables given, or in the
    // model's when they are null.
    BookReader(const std::string& dataFileName, bool isSaveData, BookModel* bookModel,
               BookModel::AddressMap* addressPageIndexMap, std::vector<long long>* imageBlockIndexVector,
               std::vector<long long>* imageBlockIndexPositionVector, ReadAreaConfig* readAreaConfig,
               LocalService* localService, PageService* pageService, bool debug,
               std::map<int, long long>* blockAddressTable = nullptr,
               std::map<int, long long>* blockLengthTable = nullptr);
    ~BookReader();
    BookReader(const BookReader&) = delete;
    BookReader& operator=(const BookReader&) = delete;

    // ---- blocks ----

    // Starts a block: paragraph, image and hyperlink numbering restart, the
    // encoder begins the block and the paginator starts it with the block's page
    // map. False (and nothing started) when the model has no page map for the
    // block: the block fails.
    bool setBlockIndex(int block);
    // The same with a page map of the caller's (one the model does not hold
    // yet) in place of the model's for the block; null: the model's.
    bool setBlockIndex(int block, BookModel::PageMap* pages);
    // Begins the current block again, forgetting what it received: its pages,
    // paragraphs and images, as if it had just been set.
    bool restartBlock();
    // Ends the block: the paginator drops an empty last page (anchors recorded
    // on it move to the page before), and the block's data is written when the
    // pass saves it. Its pages count as whole from then on, unless its data
    // went to memory: then once the run publishes it. A block read from no
    // file makes no page at all. False when the encoder has failed (the run
    // must fail, see getFailureText).
    bool flush(bool fromFile = true);
    // Makes what the current block holds so far, the text the paginator has
    // seen included, readable from the data file before the block is done
    // (TextModel::publishWritten), and the block's pages before the current
    // one whole; the paginator is not called, so a page start may call it.
    // True too when the pass writes no block data (the blocks are in their
    // files already); false when the data goes to memory or the encoder
    // failed.
    bool publishWritten();
    // The encoder failed or a block had no page map; the run must not succeed.
    bool isFailed() const;
    // A short cause for the run's information text; empty while not failed.
    const std::string& getFailureText() const;

    // ---- reading a block from a resume point, and anchors ----

    // While set, every writing call does nothing: the parser reads a
    // content file's head and the start tags open at a resume point.
    void setReplaying(bool value) { replaying = value; }
    bool isReplaying() const { return replaying; }
    // Ends the replay: the block goes on as its whole parse went on at the
    // point (its next paragraph, image and hyperlink numbers, no paragraph open).
    void resumeAt(const ResumePoint& point);
    // Set before setBlockIndex for the block it is in; None clears it.
    void setAnchor(Anchor mode, int paragraph, int element);
    bool isAnchorReached() const { return anchorReached; }
    // The part before the anchor has been read: nothing more is taken.
    bool isStopped() const { return stopped; }
    // For the part before the anchor, once flushed: the anchors it recorded
    // take the numbers of the block's pages as they will be once its pages
    // come in below the other part's (page - pagesBefore), those at the
    // anchor or waiting for text there the page that begins at the anchor (0).
    void placeAnchorsBeforeAnchor(int pagesBefore);

    // ---- paragraphs, runs, styles and attributes ----

    // Buffered text is written first, to the paragraph it belongs to.
    void beginParagraph(TextType kind);
    void endParagraph();
    // Opens a paragraph of kind 51 with this paragraph style (null: no
    // settings) unless one is open; text already buffered stays for it.
    void ensureParagraphOpen(const TextStyle* style);
    bool isParagraphOpen() const { return paragraphOpen; }
    void startTextType(TextType kind);
    // Writes no buffered text.
    void endTextType(TextType kind);
    void addParagraphStyle(const TextStyle* style);
    // The paginator receives the style only when toPaginator is set.
    void addStyle(const TextStyle* style, bool toPaginator);
    // Paginator only.
    void addPageStyle(const TextStyle* style);
    // Encoder only: the attribute list after a run's kind-begin.
    void addHasAttribute(bool another);
    void addAttribute(unsigned int key, unsigned int value);
    // Writes the buffered text into the block data and empties the buffer.
    void flushTextBuffer();
    // Paginator only: reserves height (table rows, gaps); returns what is left.
    int addHeight(int height, const std::string* text);

    // ---- text ----

    // Buffers a piece of character data (UTF-8); an empty piece is ignored.
    void addData(const std::string& text);
    // Hands the buffered text, as one piece, to the paginator; the buffer stays.
    void addDataToPageService();

    // ---- images ----

    // Records image number imageIndex of the block: its path (in the model's
    // image path table when the block has an entry there), its block-data entry,
    // its original size (read once per entry path and pass), then sizes it by
    // the style's width and height within maxWidth x maxHeight (-1: the reading
    // area) and paginates it, recording its position (its own element) in the
    // image lists.
    // Returns a copy of the displayed size (the model's may be written again
    // by another pass of a re-layout), or none when the image has no
    // displayed size: it is then neither paginated nor listed. The image
    // number advances in either case, so numbers never repeat in a block.
    std::optional<ReaderImageSizeHY> addImage(const std::string& archivePath, const std::string& entryPath, const TextStyle* style,
                                int maxWidth, int maxHeight);
    // The original size of an image entry: from its header for PNG, GIF and BMP,
    // from the host for JPEG; 0 x 0 when unknown or unreadable.
    ReaderImageSizeHY getImageOriSize(const std::string& archivePath, const std::string& entryPath);

    // ---- numbering and shared tables ----

    int getBlockIndex() const { return blockIndex; }
    // The current paragraph of the block; -1 before the first.
    int getParagraphIndex() const { return static_cast<int>(paragraphIndex); }
    // Number of the next image of the block.
    int getImageIndex() const { return imageIndex; }
    // Number of the next hyperlink of the block; the hyperlink action advances it.
    int getHyperlinkIndex() const { return hyperlinkIndex; }
    void setHyperlinkIndex(int index) { hyperlinkIndex = index; }

    bool getDebug() const { return debug; }
    BookModel* getBookModel() const { return bookModel; }
    PlatformType getPlatformType() const { return BookModel::getPlatformType(); }
    LocalService* getLocalService() const { return localService; }
    std::string getDataFileName() const { return dataFileName; }
    ReadAreaConfig* getReadAreaConfig() const { return readAreaConfig; }
    PageService* getPageService() const { return pageService; }

    // The pass's address -> page map (guarded by the model's table lock).
    BookModel::AddressMap* getAddressPageIndexMap() const { return addressPageIndexMap; }
    // Records that address (a content file, or a file, "#" and an id) begins
    // here: on the current page of the block until the block ends, then on
    // the page that holds the first element after it.
    void recordAddressPageIndex(const std::string& address);
    // The addresses the current block has recorded, in order (repeats included).
    const std::vector<std::string>& getBlockAddresses() const { return blockAddresses; }
    std::map<int, std::string>* getBlockIndexDataFileMap() const { return bookModel->getBlockIndexDataFileMap(); }
    PerBlock<std::map<int, std::string>>* getHyperlinkIdAddressMap() const
    {
        return bookModel->getHyperlinkIdAddressMap();
    }
    PerBlock<std::unique_ptr<TextStyle>>* getPageStyleMap() const { return bookModel->getPageStyleMap(); }

    // ---- forwarded to the paginator ----

    int getElementIndex() const;
    const Position* getPosition() const;
    Position getCurrentPosition() const;
    int getPageOverplusHeight() const;
    int getCharWidth(int fontSize, int code) const;
    bool isPageServiceDebug() const;

private:
    void init(std::map<int, long long>* blockAddressTable, std::map<int, long long>* blockLengthTable);
    // A new paragraph of the block; the text buffer is left alone.
    void openParagraph(TextType kind);
    // A kind-begin to both sides.
    void beginRun(TextType kind);
    // Opens the implicit paragraph when content arrives while none is open.
    void requireParagraph();
    // Buffers one non-empty piece of text.
    void bufferText(const char* text, std::size_t length);
    // Whether the open paragraph is one whose elements the paginator counts.
    bool isCountedParagraph() const;
    // Elements of the open paragraph so far, the buffered text included.
    int paragraphElements();
    // Where the paragraph must end inside text (bytes from its start) when it
    // already holds elements; npos when it may take all of it.
    std::size_t longParagraphCut(const char* text, std::size_t length, int elements) const;
    // Ends the open paragraph here and continues it in a new one.
    void continueParagraph();
    // Continues the paragraph before one more element when it is full.
    void continueFullParagraph();
    // The runs of the open paragraph, for its continuation.
    void pushRun(TextType kind);
    void clearRuns();
    // Hands the buffered pieces from first on, as one text, to the paginator.
    void measure(std::size_t first);
    // Writes the buffered text into the block data (when saved), measuring
    // first what the paginator has not seen, and empties the buffer.
    void writeTextBuffer();
    void clearTextBuffer();
    // Hands the buffered text before byte end (of the pieces joined) not
    // handed yet to the encoder.
    void encodeText(std::size_t end);
    // Where the buffered text the paginator has seen (or is counting) ends.
    std::size_t textSeenByPaginator() const;
    // The paginator dropped the block's empty last page: the pass's anchors on
    // it name the block's last page instead.
    void moveAnchorsToLastPage();
    // Gives the block's anchors the pages that hold their places, once the
    // block's pages are all recorded: an id whose text went on to the next
    // page (a heading that did not fit) names that page, not the one where
    // the text before it ended.
    void placeAnchors();
    // Holds the model's table lock while the address map is one the model shares.
    std::unique_lock<std::mutex> lockAnchors() const;
    // Whether nothing may be written: a replay, or the part before the anchor read.
    bool inert() const { return replaying || stopped; }
    // Whether the part from the anchor on has not reached it yet: what comes
    // is counted, not recorded.
    bool beforeAnchor() const { return anchor == Anchor::BreakAt && !anchorReached; }
    // Reaches the anchor when the paginator's next element, at element of the
    // current paragraph, lies at or after it.
    void checkAnchor(int paragraph, int element);
    // Where in text (bytes) the anchor falls when the paginator counts it from
    // its cursor on; npos when not inside it.
    std::size_t anchorCut(const std::string& text) const;
    void reachAnchor(int paragraph, int element);
    // Sizes the displayed size by the style's WIDTH and HEIGHT.
    void applyStyleSize(const TextStyle* style, ReaderImageSizeHY* size, int maxWidth, int maxHeight) const;

    const bool debug;
    const std::string dataFileName;
    const bool isSaveData;
    BookModel* bookModel;
    BookModel::AddressMap* addressPageIndexMap;
    std::vector<long long>* imageBlockIndexVector;
    std::vector<long long>* imageBlockIndexPositionVector;
    ReadAreaConfig* readAreaConfig;
    LocalService* localService;
    PageService* pageService;

    AppLogger* logger = nullptr;
    int blockIndex = 0;
    long long paragraphIndex = -1;
    int imageIndex = 0;
    int hyperlinkIndex = 0;
    bool paragraphOpen = false;
    Position imagePosition;
    Book* book = nullptr;
    std::unique_ptr<TextModel> textModel;
    std::unique_ptr<BookZipFileService> zipFileService;
    std::unique_ptr<ImageService> imageService;
    std::vector<std::string> textBuffer;
    // Pieces of textBuffer the paginator has received; bytes of them all, and
    // those already in the block data.
    std::size_t measuredPieces = 0;
    std::size_t bufferedBytes = 0;
    std::size_t encodedBytes = 0;
    // While the paginator is given text: where it starts in the buffer.
    bool measuring = false;
    std::size_t measuringFrom = 0;
    // The buffer joined for the paginator; kept to reuse its memory.
    std::string joinedText;
    // Original size per image entry path, so an image used again in the pass is
    // not read again.
    std::map<std::string, ReaderImageSizeHY> imageSizeCache;
    // A style as it was written, kept for a continued paragraph.
    struct KeptStyle {
        bool set = false;
        bool null = false;
        bool toPaginator = false;
        std::unique_ptr<TextStyle> copy;

        void keep(const TextStyle* style, bool paginated);
        const TextStyle* get() const { return null ? nullptr : copy.get(); }
    };
    // One call of the attribute list after a run's kind-begin: a flag (the
    // value tells whether a pair follows) or a pair.
    struct AttributeCall {
        bool pair;
        unsigned int key;
        unsigned int value;
    };
    // A run open in the current paragraph, as written: its kind, attribute
    // list and last style, and for the paragraph's own kind (the first) its
    // paragraph style. Levels are reused, never freed, while a pass runs.
    struct OpenRun {
        TextType kind = 0;
        std::vector<AttributeCall> attributes;
        KeptStyle paragraphStyle;
        KeptStyle style;
    };
    std::vector<OpenRun> openRuns;
    std::size_t runDepth = 0;
    TextType paragraphKind = 0;
    // The buffered text the paginator has not seen yet: its elements, counted
    // only when needed (up to piece countedPieces), and its bytes, a bound on
    // them that costs nothing.
    std::size_t countedPieces = 0;
    int unmeasuredElements = 0;
    std::size_t unmeasuredBytes = 0;
    // A block failed for want of a page map.
    std::string blockFailureText;
    std::vector<std::string> blockAddresses;
    // The handles the current block set, so a dropped last page need not walk
    // every anchor of the pass (that holds only while each entry of the map
    // was made by this reader, ownEntries of them, and no block came twice),
    // with each anchor's place: the first character after it, once the
    // paginator is given that character (awaitingText until then; the text
    // buffered before the anchor ends at textOffset). Until then the place is
    // where the anchor came: an anchor at the end of a paragraph moves to the
    // start of the next when that opens.
    struct AnchorPlace {
        PageIndexHandle* handle;
        int paragraph;
        int element;
        bool awaitingText;
        std::size_t textOffset;
    };
    // Places the anchors whose first character is in the buffered text from
    // byte from on, which the paginator is about to count from its cursor.
    void placeAnchorsInText(std::size_t first, std::size_t from);
    // Places the anchors that wait for text and come right before the image
    // the paginator is about to be given.
    void placeAnchorsAtImage();
    std::vector<AnchorPlace> blockHandles;
    // The current block's page map (the model's entry, or the caller's own).
    BookModel::PageMap* blockPageMap = nullptr;
    BookModel::PageMap* ownPageMap = nullptr;
    std::size_t ownEntries = 0;
    std::set<int> blocksBegun;
    // The image lists' lengths when the current block began.
    std::size_t imagesAtBlockStart = 0;
    bool blockRevisited = false;
    bool replaying = false;
    Anchor anchor = Anchor::None;
    int anchorParagraph = 0;
    int anchorElement = 0;
    bool anchorReached = false;
    bool stopped = false;
};
