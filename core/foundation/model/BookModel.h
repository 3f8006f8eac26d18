#pragma once

#include "core/foundation/block/ParagraphAddresses.h"
#include "core/foundation/block/PerBlock.h"
#include "core/foundation/model/Book.h"
#include "core/foundation/model/Catalog.h"
#include "core/foundation/model/PageIndexHandle.h"
#include "core/foundation/model/PlatformType.h"
#include "core/foundation/model/Position.h"
#include "core/foundation/model/ReaderImageSizeHY.h"
#include "core/foundation/model/ResumePoint.h"

#include <atomic>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TextStyle;

// Everything the core learns about one book: content files, table of contents,
// block data addresses, page starts, anchors, hyperlinks, images, page styles
// and the parsed style sheets. Models live in a process-wide registry keyed by
// the book id, so every component reaches a book's model from its Book alone.
//
// Locking: the registry has one process-wide lock. Each model has a table lock
// (getTableLock) guarding what a parse run changes while queries read: the page
// maps, both address maps with their handles, the page-number map and table,
// the catalog list with its tree, and the block-data lengths, paragraph
// offsets and written-so-far table of blocks while they are encoded.
// Hold it for one record or one query, never call out of the core under it, and
// never take the registry lock while holding it. Everything else is either
// prepared per block before the parse threads start or written by one thread.
class BookModel {
public:
    // Key of the page-count entry in every block's page map: its Position's
    // block index carries the block's page count. It sorts after every real
    // page, so no block is long enough to overwrite it.
    static constexpr int BlockTotalPageCount = std::numeric_limits<int>::max();
    // Version of the parse cache format and of the page starts it holds:
    // raised whenever pagination changes, so that caches and stored layouts
    // made before are parsed again.
    static constexpr int Version = 23;

    using PageMap = std::map<int, Position>;                      // page in block -> start
    using AddressMap = std::map<std::string, std::shared_ptr<PageIndexHandle>>;
    using SelectorMap = std::map<std::string, TextStyle*>;        // selector -> style (not owned)

    explicit BookModel(Book* book);
    ~BookModel();
    BookModel(const BookModel&) = delete;
    BookModel& operator=(const BookModel&) = delete;

    // The registered model of the book's id, created for this Book when there
    // is none. Never null; the registry owns it. book must not be null.
    static BookModel* getBookModel(Book* book);
    // The registered model of the book's id, or null; never creates one. The
    // returned reference keeps the model alive even if it is cleared meanwhile.
    static std::shared_ptr<BookModel> findBookModel(const Book* book);
    // Removes and destroys the model of the book's id, if any.
    static void clearBookModel(const Book* book);

    static PlatformType getPlatformType() { return platformType.load(); }
    static void setPlatformType(PlatformType type) { platformType.store(type); }

    // Platform of the most recent parse; the paginator reads it.
    static std::atomic<PlatformType> platformType;
    // Characters that may not begin / end a line. Filled once before parsing
    // (BookModelService::init) and only read afterwards.
    static std::vector<std::string> notRowHeadCharVector;
    static std::vector<std::string> notRowTailCharVector;
    // Font size -> (character code -> width); consulted only on Android.
    static std::map<int, std::map<int, int>> CharWidthMap;

    Book* getBook() const { return book; }

    // The language the package names (dc:language), the default of every
    // text of the book; set before the parse passes start.
    const std::string& getLanguage() const { return language; }
    void setLanguage(const std::string& value) { language = value; }

    bool getOver() const { return over.load(); }
    void setOver(bool value) { over.store(value); }
    // The cancel flag itself, for readers that watch it (XMLParser::watchCancel).
    const std::atomic<bool>* overFlag() const { return &over; }

    std::mutex& getTableLock() { return tableLock; }

    int getTotalPageCount() const { return totalPageCount.load(); }
    void setTotalPageCount(int count) { totalPageCount.store(count); }

    // Number of content files (blocks).
    int getBlockCount() const { return static_cast<int>(htmlFileNames.size()); }

    // The page count in a block's page-count entry; -1 while the block has none.
    static int recordedPageCount(const PageMap& pages)
    {
        auto entry = pages.find(BlockTotalPageCount);
        return entry == pages.end() ? -1 : entry->second.getBlockIndex();
    }

    // The pages of a block are 0 .. count - 1, except in the block a re-layout
    // began inside: its pages from the reader's place on are 0 .. count - 1,
    // and the pages before that place, paginated behind them, come in below
    // page 0 once they are done (negative page numbers down to firstPage).
    struct BlockHead {
        // The block's first page.
        int firstPage = 0;
        // The pages before page 0 are still being paginated: there is no page
        // before page 0 yet.
        bool pending = false;
    };
    // block -> its head; no entry: pages start at 0 (table lock)
    std::map<int, BlockHead>* getBlockHeadMap() { return &blockHeadMap; }
    // The block's first page and whether pages before page 0 are yet to
    // come; the caller holds the table lock.
    int firstPageOf(int block) const;
    bool isHeadPending(int block) const;

    // Blocks a pass is paginating: the last page recorded may still grow,
    // and the pages after it are not known yet. A block stays here until its
    // data can be read as well: a pass that writes block data makes it
    // readable as the block ends, the reader's block page by page. Each
    // block maps to the page its readable data reaches; the pages before
    // that one can be read (table lock).
    std::map<int, int>* getPaginatingBlocks() { return &paginatingBlocks; }
    bool isPaginating(int block) const { return paginatingBlocks.count(block) != 0; }
    static constexpr int NoPageReadable = std::numeric_limits<int>::min();
    static constexpr int EveryPageReadable = std::numeric_limits<int>::max();
    // The page the block's readable data reaches: every page once the block
    // is done (table lock).
    int readablePageEnd(int block) const;
    // Whether the anchors were recorded by a layout the run replaces: until
    // the run has numbered its pages they may name pages no longer there. A
    // first layout records only its own (table lock).
    bool hasEarlierAnchors() const { return earlierAnchors; }
    void setEarlierAnchors(bool earlier) { earlierAnchors = earlier; }

    // Makes the block's entries in every per-block table, keeping those that
    // exist: the parse passes then only fill them. The caller holds the table lock
    // when queries may run.
    void prepareBlock(int block);

    // Empties the node's title and releases all its descendants; the catalog
    // lists forget the released nodes.
    void clearCatalog(Catalog* node);

    // Content-file names in reading order; entry n is block n.
    std::vector<std::string>* getHtmlFileNames() { return &htmlFileNames; }
    Catalog* getCatalogRoot() { return &catalogRoot; }
    // All table-of-contents nodes in reading order (pointers into the tree).
    std::vector<Catalog*>* getCatalogList() { return &catalogList; }
    std::vector<Catalog*>* getNoRepetitionCatalogList() { return &noRepetitionCatalogList; }
    // The catalog entries whose link has a recorded page, in list order, with
    // that page's handle (read when asked: a re-layout moves the page), kept
    // for the catalog queries: a page painted asks for its entry. Addresses
    // are only added, each keeping its handle, and the list is rebuilt only
    // after clearCatalog, so the table is made again only when one of the
    // three counts differs from those it was made at (table lock).
    struct PagedCatalog {
        long long clears = -1;
        std::size_t entries = 0;
        std::size_t addresses = 0;
        std::vector<std::pair<Catalog*, std::shared_ptr<PageIndexHandle>>> paged;
        bool unpagedFirst = false;  // an entry without a page comes before the first paged one
    };
    PagedCatalog* getPagedCatalog() { return &pagedCatalog; }
    // How many times clearCatalog ran.
    long long getCatalogClears() const { return catalogClears; }

    // block -> path of the block data file holding it
    std::map<int, std::string>* getBlockIndexDataFileMap() { return &blockIndexDataFileMap; }
    // block -> byte offset of its data in the data file
    std::map<int, long long>* getBlockAddressTable() { return &blockAddressTable; }
    // block -> byte length of its data
    std::map<int, long long>* getBlockDataLengthTable() { return &blockDataLengthTable; }
    // block -> bytes of its data already in its data file while the block is
    // still being encoded (the reader's first page shows from them); no entry
    // once its length is recorded (table lock)
    std::map<int, long long>* getBlockDataWrittenTable() { return &blockDataWrittenTable; }
    // block -> (paragraph -> byte offset inside the block's data)
    PerBlock<ParagraphAddresses>* getAddressTable() { return &addressTable; }

    // block -> page map (table lock)
    PerBlock<PageMap>* getBlockPageIndexMap() { return &blockPageIndexMap; }
    // block -> (page in block -> page number in the book, from 1) (table lock)
    std::map<int, std::map<int, int>>* getTotalPageIndexMap() { return &totalPageIndexMap; }
    // page number in the book -> (block, page) (table lock)
    std::map<int, PageIndexHandle>* getPageIndexPositionMap() { return &pageIndexPositionMap; }
    // address -> page, forward pass then merged; a handle both maps share after
    // the merge is released once (table lock)
    AddressMap* getAddressPageIndexMap() { return &addressPageIndexMap; }
    // the same, recorded by the backward pass (table lock)
    AddressMap* getAddressPageIndexMap2() { return &addressPageIndexMap2; }

    // block -> (hyperlink number -> target address)
    PerBlock<std::map<int, std::string>>* getHyperlinkIdAddressMap() { return &hyperlinkIdAddressMap; }
    // block -> its page's (body) style; null until the block's body is read
    PerBlock<std::unique_ptr<TextStyle>>* getPageStyleMap() { return &pageStyleMap; }
    // block -> (image number -> path of the image inside the book)
    PerBlock<std::map<int, std::string>>* getBlockIndexImagePathMap() { return &blockIndexImagePathMap; }
    // Images met by the forward pass in order: block * 100000 + image, and position number.
    std::vector<long long>* getImageBlockIndexVector() { return &imageBlockIndexVector; }
    std::vector<long long>* getImageBlockIndexPositionVector() { return &imageBlockIndexPositionVector; }
    // The same for the backward pass.
    std::vector<long long>* getImageBlockIndexVector2() { return &imageBlockIndexVector2; }
    std::vector<long long>* getImageBlockIndexPositionVector2() { return &imageBlockIndexPositionVector2; }
    // block -> (image number -> original size)
    PerBlock<std::map<int, ReaderImageSizeHY>>* getBlockIndexImageOriSizeMap() { return &blockIndexImageOriSizeMap; }
    // block -> (image number -> displayed size)
    PerBlock<std::map<int, ReaderImageSizeHY>>* getBlockIndexImageThumbnailSizeMap() { return &blockIndexImageThumbnailSizeMap; }
    // block -> the places its parse can begin again, in file order; a block a
    // whole parse has read keeps its list, empty when it has none (table lock)
    std::map<int, std::vector<ResumePoint>>* getResumePointMap() { return &resumePointMap; }
    // Style sheets are parsed when a content file first links them, by
    // whichever parse thread gets there first: the three tables below are
    // used under this lock while a parse runs.
    std::mutex& getStyleLock() { return styleLock; }
    // style-sheet path -> selector map (empty for a sheet that cannot be
    // used, so it is tried once); the styles belong to the release list
    std::map<std::string, SelectorMap>* getStyleFileCache() { return &styleFileCache; }
    // The book's style sheets as its package lists them, whichever run read
    // the package: only these are parsed.
    std::vector<std::string>* getStyleSheetPaths() { return &styleSheetPaths; }
    // the styles made from the book's style sheets, one list per sheet; owned here
    std::vector<std::vector<std::unique_ptr<TextStyle>>>* getStyleFileVectorForRelease() { return &styleFileVectorForRelease; }

private:
    using Registry = std::map<std::string, std::shared_ptr<BookModel>>;
    // The registry and its lock live for the whole process: models still
    // registered at exit are not destroyed during static destruction.
    static std::mutex& registryLock();
    static Registry& BookModelMap();

    Book* book;
    std::string language;
    std::atomic<bool> over{false};
    std::atomic<int> totalPageCount{0};
    std::mutex tableLock;
    std::mutex styleLock;

    std::vector<std::string> htmlFileNames;
    Catalog catalogRoot;
    std::vector<Catalog*> catalogList;
    std::vector<Catalog*> noRepetitionCatalogList;
    long long catalogClears = 0;
    PagedCatalog pagedCatalog;

    std::map<int, std::string> blockIndexDataFileMap;
    std::map<int, long long> blockAddressTable;
    std::map<int, long long> blockDataLengthTable;
    std::map<int, long long> blockDataWrittenTable;
    PerBlock<ParagraphAddresses> addressTable;

    PerBlock<PageMap> blockPageIndexMap;
    std::map<int, BlockHead> blockHeadMap;
    std::map<int, int> paginatingBlocks;
    bool earlierAnchors = false;
    std::map<int, std::map<int, int>> totalPageIndexMap;
    std::map<int, PageIndexHandle> pageIndexPositionMap;
    AddressMap addressPageIndexMap;
    AddressMap addressPageIndexMap2;

    PerBlock<std::map<int, std::string>> hyperlinkIdAddressMap;
    PerBlock<std::unique_ptr<TextStyle>> pageStyleMap;
    PerBlock<std::map<int, std::string>> blockIndexImagePathMap;
    std::vector<long long> imageBlockIndexVector;
    std::vector<long long> imageBlockIndexPositionVector;
    std::vector<long long> imageBlockIndexVector2;
    std::vector<long long> imageBlockIndexPositionVector2;
    PerBlock<std::map<int, ReaderImageSizeHY>> blockIndexImageOriSizeMap;
    PerBlock<std::map<int, ReaderImageSizeHY>> blockIndexImageThumbnailSizeMap;
    std::map<int, std::vector<ResumePoint>> resumePointMap;
    std::map<std::string, SelectorMap> styleFileCache;
    std::vector<std::string> styleSheetPaths;
    std::vector<std::vector<std::unique_ptr<TextStyle>>> styleFileVectorForRelease;
};
