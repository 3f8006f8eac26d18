#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class AppLogger;
class BookModel;
class ParagraphAddresses;
struct Book;

// The parse cache file of one book ("<name>.p"): which block data file holds
// each block, where each block and paragraph lies in it, and the original
// sizes of the book's images. Saved once after a first parse that wrote the
// block data; later opens load it instead of writing that data again.
//
// Layout, little-endian: a 40-byte header (cache type 1, the offsets of the
// four sections, 16 reserved bytes, BookModel::Version at 36), then
//   block table      u32 address, u32 length            per block 0..n-1
//   data-file table  u16 L, L bytes of the file's name   per block 0..n-1
//   paragraph table  u32 block*100000+paragraph, u32 offset
//   image table      u16 block*1000+image, u16 width, u16 height (to the end)
//
// The file is outside input: a cache loads only when every offset, record and
// count fits the file and the model's blocks, and the data files it points at
// exist and hold every recorded block. Anything else counts as no cache. The
// data-file table holds bare file names, mapped back onto the host's current
// data-file paths, so a moved cache folder keeps working and no path read
// from disk is ever opened.
//
// One object serves one operation of a run (the state query and the load, or
// the save) on one thread.
class BookDataCacheService {
public:
    // The cache state reported by cacheInfo.
    enum CacheType {
        CacheNone = 0,
        CacheFile = 1,    // a cache file of the version returned with it
        CacheMemory = 2,  // the model already holds block addresses
    };

    static constexpr int HeaderSize = 40;
    static constexpr std::uint32_t WriteBufferSize = 5242880;

    // dataFilePaths: the book's block data files as the host names them now
    // (getDataPath of each pass's prefix). Every block must lie in one of them.
    BookDataCacheService(Book* book, const std::string& cacheFilePath, std::vector<std::string> dataFilePaths);
    ~BookDataCacheService();
    BookDataCacheService(const BookDataCacheService&) = delete;
    BookDataCacheService& operator=(const BookDataCacheService&) = delete;

    // The state in the low 32 bits and, for CacheFile, the file's version in
    // the high 32 bits. A file of the current version is checked in full and
    // counts as CacheNone when anything in it does not hold.
    long long cacheInfo();
    static int getState(long long info) { return static_cast<int>(info & 0xffffffffLL); }
    static int getVersion(long long info) { return static_cast<int>(info >> 32); }
    static std::string getStrCacheType(CacheType type);

    // Fills the model's per-block entries of every block of the book (entries
    // already set are kept) from a complete cache file of the current version.
    // False, with nothing changed, for any other file: the caller then goes on
    // as without a cache, removing the stale files and writing block data.
    bool loadCache();
    // As loadCache, but the paragraph tables wait for loadParagraphs: an
    // open fills in first what the reader's page needs. The file stays open
    // until the object goes.
    bool loadTables();
    // After loadTables: fills the paragraph tables of the blocks first to
    // last from the file, each once, under the model's table lock.
    void loadParagraphs(int first, int last);
    // Writes the cache from the model. False when it could not be written
    // completely; then no cache file is left. Never throws. madeParagraphs:
    // per block, the block's paragraph records made by encodeParagraphs, or
    // null where they are made from the model now.
    bool saveToCache(const std::vector<const std::string*>& madeParagraphs = {});
    // The block's records of the paragraph table, made from the model as the
    // save would make them, for a save later in the run: walking a whole
    // book's paragraph maps at its end costs more than each block's while it
    // is fresh. False when the block cannot be stored (the save then finds
    // and reports it). lengths: the block lengths the pass recorded (a later
    // segment's own until they join the model's). The caller holds the
    // model's table lock.
    static bool encodeParagraphs(BookModel& model, int block, const std::map<int, long long>& lengths,
                                 std::string& records);
    // Removes the cache file and the data files. False when any of them still
    // exists afterwards: a parse that writes block data appends to those files
    // and must not start on top of old data.
    bool removeStaleFiles();

private:
    // Index into dataFilePaths of the file a stored name refers to, or -1.
    int findDataFile(const char* name, std::size_t length) const;
    // Opens the file and reads all but its paragraph table. tellPresence:
    // logs that the file exists once it is open.
    bool openFile(bool tellPresence = true);
    bool readSections();
    void releaseFile();
    // Null when the file forms a complete cache of this book, else why not.
    const char* findDamage();
    const char* checkDataFiles(std::uint32_t blockCount) const;
    // Also finds where each block's records start.
    const char* checkParagraphs(std::uint32_t blockCount);
    bool loadCheckedFile();

    std::uint32_t readHeadCache(int offset) const;
    void readBlockIndex();
    void readBlockIndexFile();
    // The records of the paragraph table of blocks first to last into their
    // tables in the model.
    void readParagraphs(int first, int last);
    void readImage();

    // The records of one block's paragraphs into records; the reason when they cannot be stored.
    static std::string encodeParagraphs(int block, const ParagraphAddresses& paragraphs,
                                        const std::map<int, long long>& lengths, int blockCount,
                                        std::string& records);
    bool writeCacheFile(const std::vector<const std::string*>& madeParagraphs);
    bool writeBlockIndex();
    bool writeBlockIndexFile();
    bool writeParagraph(const std::vector<const std::string*>& madeParagraphs);
    bool writeImage();
    // Records the current file offset as the start of a section.
    bool startSection(int headerOffset);
    void writeHeadCache(int offset, std::uint32_t value);
    void writeUInt32(std::uint32_t value);
    void writeUInt16(unsigned int value);
    void writeBytes(const char* data, std::size_t length);
    // The text's bytes at the fill position, the fill count unchanged (a
    // following writeBytes overwrites them); nothing when they do not fit.
    void writeCString(const std::string& text);
    // Writes the buffer out when size more bytes would not fit.
    bool checkOver(std::size_t size);
    bool writeFile();
    void discardFile();
    bool saveFailed(const std::string& reason);

    // True when the file is gone afterwards; a missing file counts as removed.
    bool removeFile(const std::string& path);
    void log(const std::string& message) const;

    BookModel* model;
    AppLogger* logger;
    // Log tag: the running operation's name.
    const char* operation;
    std::string cacheFilePath;
    std::vector<std::string> dataFilePaths;
    std::vector<std::string> dataFileNames;
    // The cache file while saving.
    int file = -1;

    char header[HeaderSize] = {};
    std::unique_ptr<char[]> writeBuffer;
    std::uint32_t fillCount = 0;
    std::uint64_t writtenBytes = 0;

    // The cache file while loading, its size, and its bytes up to the
    // paragraph table (its header, block and data-file tables) and of its
    // image table.
    int input = -1;
    std::uint64_t fileSize = 0;
    std::vector<char> fileBytes;
    std::vector<char> imageBytes;
    // Per block, the index of its first paragraph record; then the count.
    std::vector<std::uint64_t> paragraphRuns;
    // Set while the open file is one that cacheInfo found complete and sound.
    bool bytesChecked = false;
    // After loadTables: per block, whether its paragraphs are in the model.
    std::vector<bool> paragraphsLoaded;
};
