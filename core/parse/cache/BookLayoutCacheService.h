#pragma once

#include "core/foundation/model/PlatformType.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class AppLogger;
class BookModel;
class LocalService;
struct Book;
struct ReadAreaConfig;

// The pages of one book for one reading area, kept in a file beside the
// book's parse cache ("<cache file>.layout"), so that an open whose pages
// would come out the same loads them instead of parsing and paginating every
// block again. The parse cache file itself is left as it is.
//
// What a block's parse records does not depend on where the run started:
// page starts and count, page style, hyperlinks, image paths and sizes, and
// the anchors and images the block lists, in order. The passes' anchor maps
// and image lists are rebuilt from these for the start block of the open that
// loads them, exactly as its two passes would have filled them.
//
// File, little-endian: a 20-byte header ("LMLY", format version, key length,
// block count, CRC-32 of the key and the index), the key, the index (per
// block: the length of its part and the part's CRC-32), then each block's
// part in block order. The key holds everything that changes pages: the
// reading area, the platform, the book file, its content files, the
// line-breaking rules, the host font's widths and the parse cache file the
// block data addresses come from. A file with another key is stale.
//
// An open reads the header, the key and the index, then only the parts it
// needs for the reader's page, and the others after that page is shown:
// before the first page it reads a few bytes per block, not the book's
// pages. The file is
// outside input: a part reaches the model only when its length, checksum
// and every count and index in it hold (each block's page count is the
// number of pages it lists); a part that does not hold is refused with the
// model's tables of its block untouched, and the caller paginates instead.
//
// One object serves one load or save on one thread.
class BookLayoutCacheService {
public:
    // What one block's parse listed, in the order its pass met it.
    struct BlockRecords {
        // Anchor address and its page in the block, once per address.
        std::vector<std::pair<std::string, int>> anchors;
        // Image key (block * 100000 + image) and the image's position number.
        std::vector<std::pair<long long, long long>> images;
        // What the parser met in the block's file that the host is told of.
        std::string readProblem;
        // The block's part of the file, made by encodeBlock when the block was
        // done; empty when it is made at the save.
        std::string layout;
        // The block's records of the parse cache's paragraph table, when a run
        // that writes block data made them as the block was done
        // (BookDataCacheService::encodeParagraphs).
        std::string paragraphRecords;
        bool paragraphsMade = false;
    };

    // 3: anchors name the page of the first character after them; layouts
    // saved before hold the page where the text before them ended.
    static constexpr std::uint32_t FormatVersion = 3;
    static constexpr std::size_t HeaderSize = 20;
    static constexpr std::size_t IndexEntrySize = 8;
    // Far beyond a real book's layout; larger files are neither written nor read.
    static constexpr std::uint64_t MaxFileSize = 64ULL * 1024 * 1024;

    static std::string layoutPath(const std::string& cacheFilePath);

    // The key of a run's pages. fontProbe measures a few characters at the
    // area's text size, so another reading font makes another key. Empty when
    // no key can be made (no probe, no parse cache file): then nothing is
    // loaded or saved.
    static std::string makeKey(const Book& book, BookModel& model, const ReadAreaConfig& area,
                               PlatformType platform, const std::string& chapterPrefix,
                               const std::string& cacheFilePath, LocalService* fontProbe);

    // model: the book's model, every block prepared (BookModel::prepareBlock).
    BookLayoutCacheService(BookModel* model, const std::string& cacheFilePath);
    ~BookLayoutCacheService();
    BookLayoutCacheService(const BookLayoutCacheService&) = delete;
    BookLayoutCacheService& operator=(const BookLayoutCacheService&) = delete;

    // Opens the file and checks its header, key and index, and that its
    // parts end where the file ends. Nothing reaches the model. False when
    // the file is not sound or not made for key. The file stays open for
    // fill until the object goes: a save meanwhile replaces it by a rename.
    bool check(const std::string& key);
    // After a successful check: reads and checks the parts of the blocks
    // first to last, fills them into the model's per-block tables (pages,
    // page styles, hyperlinks, images) and hands back their records (records
    // holds one entry per block). False, with nothing changed, when a part
    // does not hold.
    bool fill(int first, int last, std::vector<BlockRecords>& records);
    // The blocks filled since the check.
    int filledBlocks() const { return filled; }
    // The passes' anchor maps and image lists from the records, as a run from
    // startBlock fills them: forward from the start block, backward from the
    // block before it down to block 0. Apart from load, so that the reader's
    // page can be reported first.
    static void rebuildPasses(BookModel& model, int startBlock, const std::vector<BlockRecords>& records);
    // Records blocks first to last into the forward pass's anchor map and
    // image lists, after what they hold, as a forward pass over them does.
    static void recordForward(BookModel& model, int first, int last, const std::vector<BlockRecords>& records);
    // Makes the block's part of the file into records.layout while the
    // block's tables are fresh, from the model and the block's other records:
    // a save then only joins the parts. Nothing when the block has no pages or
    // style yet. The caller holds the model's table lock, or is the pass that
    // wrote the block's tables (queries only read them); nothing may change
    // the block's tables afterwards in the run.
    static void encodeBlock(BookModel& model, int block, BlockRecords& records);
    // Writes the model's layout under key (by a temporary file and a rename,
    // so a reader never sees half a file). records: one entry per block.
    // False when nothing usable was written.
    bool save(const std::string& key, const std::vector<BlockRecords>& records);
    // Removes the file; false when it still exists afterwards.
    bool remove();

private:
    void closeFile();
    void log(const std::string& message) const;

    BookModel* model;
    AppLogger* logger;
    std::string path;
    // The checked file, where each block's part starts in it (one more
    // entry: the end) and each part's checksum.
    int file = -1;
    std::vector<std::uint64_t> partStarts;
    std::vector<std::uint32_t> partChecksums;
    int filled = 0;
};
