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
// body length, CRC-32 of key and body), then the key and the body. The key holds
// everything that changes pages: the reading area, the platform, the book
// file, its content files, the line-breaking rules, the host font's widths
// and the parse cache file the block data addresses come from. A file with
// another key is stale. The file is outside input: it loads only when its
// sizes, checksum, key and every count and index in it hold (each block's
// page count is the number of pages it lists); otherwise the
// model is left untouched and the book is paginated as without it. The whole
// file is checked before any block is filled in.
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

    static constexpr std::uint32_t FormatVersion = 1;
    static constexpr std::size_t HeaderSize = 20;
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
    BookLayoutCacheService(const BookLayoutCacheService&) = delete;
    BookLayoutCacheService& operator=(const BookLayoutCacheService&) = delete;

    // Reads the file and checks every byte of it: sizes, checksum, key, and
    // each block's counts and indices. Nothing reaches the model. False when
    // the file is not sound or not made for key.
    bool check(const std::string& key);
    // After a successful check: fills blocks first to last into the model's
    // per-block tables (pages, page styles, hyperlinks, images) and hands
    // back their records (records holds one entry per block). Apart from the
    // check, so that the reader's page can be reported before the rest of
    // the book is filled in.
    void fill(int first, int last, std::vector<BlockRecords>& records);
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
    void log(const std::string& message) const;

    BookModel* model;
    AppLogger* logger;
    std::string path;
    // The checked file, where its body starts, and where each block's
    // records start in the body (one more entry: the end).
    std::string bytes;
    std::size_t bodyStart = 0;
    std::vector<std::size_t> blockStarts;
    int filled = 0;
};
