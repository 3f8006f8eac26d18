/*
 * Runs BookDataCacheService against real files in a temporary folder and compares the bytes it
 * saves, the tables it loads and the lines it logs with expected values. A typical test builds a
 * model, saves it, gives the data files the lengths the model claims, then clears the model and
 * loads the cache into a new one. The state query comes while the new model has no block entries,
 * because a model holding block addresses is reported as CacheMemory without the file being looked
 * at. Damage tests patch bytes at known offsets, so they depend on the exact layout spelled out in
 * threeBlockBytes.
 */
#include "core/parse/cache/BookDataCacheService.h"

#include "core/foundation/model/Book.h"
#include "core/foundation/model/BookModel.h"
#include "tests/support/CapturingLogger.h"
#include "tests/support/FakeClientService.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Little-endian bytes as the cache file holds them.
struct Bytes {
    std::string data;

    // Appends the low byte first and drops bits above 16, so 0x12345 becomes the bytes 45 23.
    // Returning the object lets a whole file be written as one chain in file order.
    Bytes& u16(unsigned int value)
    {
        data += static_cast<char>(value & 0xff);
        data += static_cast<char>(value >> 8 & 0xff);
        return *this;
    }
    Bytes& u32(std::uint32_t value)
    {
        // The low half goes first: 200007 is 0x30D47 and becomes 47 0D 03 00.
        return u16(value & 0xffff).u16(value >> 16);
    }
    // A 16-bit length followed by the characters, with no terminator: "b_novel.cache" has 13
    // characters and takes 15 bytes.
    Bytes& name(const std::string& text)
    {
        u16(static_cast<unsigned int>(text.size()));
        data += text;
        return *this;
    }
    Bytes& zeros(std::size_t count)
    {
        data.append(count, '\0');
        return *this;
    }
};

// Replaces four bytes in place, so the sections behind them keep their offsets. The four bytes
// must lie inside the string: near its end the string would grow, and past its end replace throws.
void put32(std::string& bytes, std::size_t offset, std::uint32_t value)
{
    Bytes field;
    field.u32(value);
    bytes.replace(offset, 4, field.data);
}

// The two-byte counterpart, for name lengths and image keys.
void put16(std::string& bytes, std::size_t offset, unsigned int value)
{
    Bytes field;
    field.u16(value);
    bytes.replace(offset, 2, field.data);
}

// Gives a test its own book, folder and captured log. Two sequences recur in the helpers: a model
// followed by saveToCache and writeDataFiles, and freshModel followed by cacheInfo, initData and
// loadCache.
class BookDataCacheServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The model is reached through static calls that take the book, so the id carries the
        // test's name and differs from one test of this suite to the next.
        book.bookId = std::string("cache-") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        book.path = "/books/novel.epub";
        // Built last, once the book has its id and path.
        client = std::make_unique<FakeClientService>(book, dir.path());
    }

    void TearDown() override { BookModel::clearBookModel(&book); }

    // Looked up on each call instead of being kept in a member, because freshModel clears the
    // model in the middle of a test.
    BookModel* model() { return BookModel::getBookModel(&book); }
    // The same file that tests write directly as "novel.p" in the temporary folder.
    std::string cachePath() { return client->getBookParseResultCachePath(); }
    std::string dataA() { return client->getDataPath("a_"); }
    std::string dataB() { return client->getDataPath("b_"); }

    // Each call makes a new service, so nothing an earlier one learned about the file carries
    // over. Tests that need the state query and the load to share one instance keep it in a local
    // variable.
    std::unique_ptr<BookDataCacheService> service()
    {
        return std::make_unique<BookDataCacheService>(&book, cachePath(), std::vector<std::string>{dataA(), dataB()});
    }

    // A fresh model of the book's blocks, as the handler leaves it before a
    // run: content files only. The state query comes at this point.
    BookModel* freshModel(int blocks)
    {
        // Cleared first, so that entries from an earlier save cannot pass for loaded ones. The
        // number of content files pushed below is what sets the block count.
        BookModel::clearBookModel(&book);
        BookModel* fresh = model();
        for (int block = 0; block < blocks; ++block) {
            fresh->getHtmlFileNames()->push_back("ch" + std::to_string(block) + ".xhtml");
        }
        return fresh;
    }

    // The per-block entries the pipeline makes before a load (no data-file
    // names) or before a parse that writes block data (blocks before
    // startBlock in "b_", the rest in "a_").
    BookModel* initData(bool withDataFiles, int startBlock = 0)
    {
        BookModel* m = model();
        // Indexing creates a missing entry, so the last two statements leave each block with an
        // empty paragraph list and an empty image map. expectNothingLoaded reads these with at(),
        // which needs the entries to exist.
        for (int block = 0; block < m->getBlockCount(); ++block) {
            if (withDataFiles) {
                (*m->getBlockIndexDataFileMap())[block] = block < startBlock ? dataB() : dataA();
            }
            (*m->getBlockAddressTable())[block] = 0;
            (*m->getBlockDataLengthTable())[block] = 0;
            (*m->getAddressTable())[block];
            (*m->getBlockIndexImageOriSizeMap())[block];
        }
        return m;
    }

    // A model ready to load into.
    BookModel* loadTarget(int blocks)
    {
        // Has to come before initData, which makes entries for as many blocks as the model
        // reports.
        freshModel(blocks);
        return initData(false);
    }

    // Three blocks after a parse from block 1: block 0 in "b_", blocks 1 and 2
    // in "a_"; block 1 without paragraphs.
    BookModel* threeBlockModel()
    {
        freshModel(3);
        // The addresses below are offsets within a block's own data file: block 0 fills bytes 0 to
        // 119 of "b_", block 1 bytes 0 to 299 of "a_" and block 2 bytes 300 to 499. Complete data
        // files are therefore 500 and 120 bytes long.
        BookModel* m = initData(true, 1);
        (*m->getBlockAddressTable()) = {{0, 0}, {1, 0}, {2, 300}};
        (*m->getBlockDataLengthTable()) = {{0, 120}, {1, 300}, {2, 200}};
        (*m->getAddressTable())[0] = {{0, 0}, {1, 40}};
        // Paragraph addresses count from the start of the block, not of the data file: paragraph 7
        // is at 70, although block 2 begins at 300.
        for (int paragraph = 0; paragraph < 8; ++paragraph) {
            (*m->getAddressTable())[2].append(paragraph, paragraph * 10);
        }
        (*m->getBlockIndexImageOriSizeMap())[0][0] = ReaderImageSizeHY(640, 480);
        (*m->getBlockIndexImageOriSizeMap())[2][1] = ReaderImageSizeHY(65535, 480);
        return m;
    }

    // The contents are filler; what the tests vary is the length, compared with where the last
    // block of a file ends.
    void writeDataFiles(std::size_t sizeA, std::size_t sizeB)
    {
        dir.write("a_novel.cache", std::string(sizeA, 'a'));
        dir.write("b_novel.cache", std::string(sizeB, 'b'));
    }

    // The file threeBlockModel saves to.
    static std::string threeBlockBytes()
    {
        Bytes file;
        // The header is 40 bytes: the type, the offsets of the block, data-file, paragraph and
        // image sections, 16 zero bytes, and the version at offset 36.
        file.u32(1).u32(40).u32(64).u32(109).u32(189).zeros(16).u32(BookModel::Version);
        // An address and a length per block, 8 bytes each: three blocks take 24 bytes, so the next
        // section starts at 64.
        file.u32(0).u32(120).u32(0).u32(300).u32(300).u32(200);
        // One name per block, repeated when blocks share a file, and without its folder. Three
        // times 15 bytes lead from 64 to 109.
        file.name("b_novel.cache").name("a_novel.cache").name("a_novel.cache");
        file.u32(0).u32(0).u32(1).u32(40);
        for (std::uint32_t paragraph = 0; paragraph < 8; ++paragraph) {
            // The key is block * 100000 + paragraph, so paragraph 7 of block 2 is 200007. Block 1
            // has no record at all. Ten records of 8 bytes lead from 109 to 189.
            file.u32(200000 + paragraph).u32(paragraph * 10);
        }
        // Three 16-bit values per image: block * 1000 + image, the width and the height. Image 1
        // of block 2 has key 2001, and two records of 6 bytes end the file at 201.
        file.u16(0).u16(640).u16(480).u16(2001).u16(65535).u16(480);
        return file.data;
    }

    bool cacheFileExists() { return fs::exists(cachePath()); }

    // Saves threeBlockModel with complete data files; returns the cache bytes.
    std::string saveThreeBlockCache()
    {
        threeBlockModel();
        // An EXPECT, because ASSERT macros return without a value and cannot be used in a function
        // that returns a string. The data files may follow the save: it is the check on opening
        // that needs them.
        EXPECT_TRUE(service()->saveToCache());
        writeDataFiles(500, 120);
        return TempDir::read(cachePath());
    }

    // Six blocks in "a_" whose paragraph table is read through more than one
    // buffer: block 2's records run past the first 8192; blocks 1, 3 and 5
    // have no paragraphs. Paragraph p of a block starts at p.
    static constexpr int LongBlocks = 6;
    // More than the largest paragraph address, 8999, so the paragraphs of longModel lie inside
    // their blocks and 10001 serves as an address outside.
    static constexpr std::uint32_t LongBlockLength = 10000;
    BookModel* longModel()
    {
        freshModel(LongBlocks);
        BookModel* m = initData(true);
        // The blocks lie end to end, block 4 at 40000 for example, and need a data file of 60000
        // bytes.
        for (int block = 0; block < LongBlocks; ++block) {
            (*m->getBlockAddressTable())[block] = block * LongBlockLength;
            (*m->getBlockDataLengthTable())[block] = LongBlockLength;
        }
        // This makes 9008 records: block 0 has 0 to 2, block 2 has 3 to 9002 and block 4 has 9003
        // to 9007.
        for (const auto& [block, count] : std::map<int, int>{{0, 3}, {2, 9000}, {4, 5}}) {
            for (int paragraph = 0; paragraph < count; ++paragraph) {
                (*m->getAddressTable())[block].append(paragraph, paragraph);
            }
        }
        return m;
    }

    // Saves longModel with a complete data file; returns its paragraph tables.
    PerBlock<ParagraphAddresses> saveLongCache()
    {
        // A copy, since the callers clear the model before they compare a loaded one with it.
        const auto paragraphs = *longModel()->getAddressTable();
        EXPECT_TRUE(service()->saveToCache());
        writeDataFiles(LongBlocks * LongBlockLength, 0);
        return paragraphs;
    }

    // Where the long cache's paragraph record of that index lies: blocks 0,
    // 2 and 4 start at records 0, 3 and 9003.
    std::size_t longRecordOffset(std::uint32_t index)
    {
        const std::string bytes = TempDir::read(cachePath());
        std::size_t table = 0;
        // The offset of the paragraph table is stored at bytes 12 to 15, low byte first, so it is
        // put together from byte 15 down. The cast to unsigned char keeps bytes from 0x80 up from
        // being extended with sign bits.
        for (int byte = 3; byte >= 0; --byte) {
            table = table << 8 | static_cast<unsigned char>(bytes.at(12 + static_cast<std::size_t>(byte)));
        }
        // In the long cache the table starts at 40 + 6 * 8 + 6 * 15 = 178, so record 9003 lies at
        // 178 + 72024 = 72202.
        return table + index * 8u;
    }

    // Overwrites bytes of the cache file in place: an open reader sees them.
    void overwrite(std::size_t offset, const std::string& bytes)
    {
        // Opening for both reading and writing keeps the existing contents; opening for writing
        // alone would empty the file first.
        std::fstream file(cachePath(), std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(static_cast<std::streamoff>(offset));
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // In a helper, ASSERT leaves just the helper: the failure is recorded, but the calling
        // test goes on.
        ASSERT_TRUE(file.good());
    }

    // The cache on disk counts as none for a book of that many blocks and loads nothing.
    void expectNoCache(int blocks)
    {
        freshModel(blocks);
        // Asked before initData makes the block entries, so that the answer comes from the file.
        // The load below uses a second service and therefore has to reject the file by itself.
        EXPECT_EQ(service()->cacheInfo(), BookDataCacheService::CacheNone);
        initData(false);
        EXPECT_FALSE(service()->loadCache());
        expectNothingLoaded(blocks);
    }

    // Nothing of a cache reached the model made by loadTarget.
    void expectNothingLoaded(int blocks)
    {
        BookModel* m = model();
        // initData(false) sets no data-file names, so any name found here would come from the
        // cache.
        EXPECT_TRUE(m->getBlockIndexDataFileMap()->empty());
        for (int block = 0; block < blocks; ++block) {
            EXPECT_EQ(m->getBlockAddressTable()->at(block), 0);
            EXPECT_EQ(m->getBlockDataLengthTable()->at(block), 0);
            EXPECT_TRUE(m->getAddressTable()->at(block).empty());
            EXPECT_TRUE(m->getBlockIndexImageOriSizeMap()->at(block).empty());
        }
    }

    // Members are destroyed in reverse order: the client goes before the book and the folder it
    // was built from, and the log capture goes last.
    ScopedCapturingLogger capture;
    TempDir dir;
    Book book;
    // Held by pointer because it can be built only after SetUp has filled in the book.
    std::unique_ptr<FakeClientService> client;
};

TEST_F(BookDataCacheServiceTest, ThreeBlockModelSavesTheExactFile)
{
    threeBlockModel();
    ASSERT_TRUE(service()->saveToCache());

    const std::string bytes = TempDir::read(cachePath());
    EXPECT_EQ(bytes, threeBlockBytes());
    // Header 40, blocks 24, names 45, paragraphs 80 and images 12.
    ASSERT_EQ(bytes.size(), 201u);
    // Block table at 40-63, data-file table from 64, block 2 paragraph 7 as 200007.
    Bytes expected;
    expected.u32(64).u32(109);
    EXPECT_EQ(bytes.substr(8, 8), expected.data);
    // The tenth paragraph record: 109 + 9 * 8 = 181.
    EXPECT_EQ(bytes.substr(181, 4), Bytes().u32(200007).data);
    EXPECT_EQ(capture.log().count("saveToCache write cache data finish !!"), 1u);
    EXPECT_EQ(capture.log().count("saveToCache write Cache file exist !!"), 1u);
}

TEST_F(BookDataCacheServiceTest, ImageKeyHoldsBlockAndImage)
{
    // Thirteen blocks, so that block 12 exists and the key needs both parts: 12 * 1000 + 3 =
    // 12003.
    freshModel(13);
    BookModel* m = initData(true);
    (*m->getBlockIndexImageOriSizeMap())[12][3] = ReaderImageSizeHY(700, 50);
    ASSERT_TRUE(service()->saveToCache());

    const std::string bytes = TempDir::read(cachePath());
    ASSERT_GE(bytes.size(), 6u);
    // The image section comes last, so the single image is the final 6 bytes of the file.
    EXPECT_EQ(bytes.substr(bytes.size() - 6), Bytes().u16(12003).u16(700).u16(50).data);
}

// A size cut to 16 bits would lay the block out otherwise on the next open;
// left out, it is read from the image again.
TEST_F(BookDataCacheServiceTest, ImageSizesBeyond16BitsAreLeftOut)
{
    freshModel(13);
    BookModel* m = initData(true);
    auto& sizes = *m->getBlockIndexImageOriSizeMap();
    // Cut to 16 bits, 70000 would turn into 4464, and the 65536 below into 0. The third size sits
    // exactly on the limit in both directions and must be kept.
    sizes[12][3] = ReaderImageSizeHY(70000, 50);
    sizes[12][4] = ReaderImageSizeHY(50, 65536);
    sizes[12][5] = ReaderImageSizeHY(65535, 65535);
    ASSERT_TRUE(service()->saveToCache());
    EXPECT_EQ(capture.log().count("image sizes left out : 2"), 1u);
    const std::string bytes = TempDir::read(cachePath());
    EXPECT_EQ(bytes.substr(bytes.size() - 6), Bytes().u16(12005).u16(65535).u16(65535).data);

    // Reading the cache back shows that the two sizes are absent, which the last 6 bytes alone
    // would not.
    loadTarget(13);
    ASSERT_TRUE(service()->loadCache());
    const auto& loaded = model()->getBlockIndexImageOriSizeMap()->at(12);
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded.at(5).width, 65535);
}

TEST_F(BookDataCacheServiceTest, SavedCacheLoadsIntoAFreshModel)
{
    BookModel* saved = threeBlockModel();
    (*saved->getBlockIndexImageOriSizeMap())[2][1] = ReaderImageSizeHY(1200, 480);
    // Copies, because freshModel clears the model they come from.
    const auto files = *saved->getBlockIndexDataFileMap();
    const auto addresses = *saved->getBlockAddressTable();
    const auto lengths = *saved->getBlockDataLengthTable();
    const auto paragraphs = *saved->getAddressTable();
    ASSERT_TRUE(service()->saveToCache());
    writeDataFiles(500, 120);

    freshModel(3);
    // One service answers the state query and then loads, with the model's entries made in
    // between.
    auto cache = service();
    const long long info = cache->cacheInfo();
    EXPECT_EQ(BookDataCacheService::getState(info), BookDataCacheService::CacheFile);
    EXPECT_EQ(BookDataCacheService::getVersion(info), BookModel::Version);
    BookModel* loaded = initData(false);
    ASSERT_TRUE(cache->loadCache());

    EXPECT_EQ(*loaded->getBlockIndexDataFileMap(), files);
    EXPECT_EQ(*loaded->getBlockAddressTable(), addresses);
    EXPECT_EQ(*loaded->getBlockDataLengthTable(), lengths);
    EXPECT_EQ(*loaded->getAddressTable(), paragraphs);
    const auto& images = *loaded->getBlockIndexImageOriSizeMap();
    ASSERT_EQ(images.at(0).size(), 1u);
    EXPECT_EQ(images.at(0).at(0).width, 640);
    EXPECT_EQ(images.at(0).at(0).height, 480);
    ASSERT_EQ(images.at(2).size(), 1u);
    EXPECT_EQ(images.at(2).at(1).width, 1200);
    // initData made this entry; the cache holds no image for block 1.
    EXPECT_TRUE(images.at(1).empty());

    // Loading alone, without a state query first, reads the file itself.
    loadTarget(3);
    ASSERT_TRUE(service()->loadCache());
    EXPECT_EQ(*model()->getBlockAddressTable(), addresses);
}

TEST_F(BookDataCacheServiceTest, TablesLoadFirstAndEachBlocksParagraphsWhenAsked)
{
    // As an open with a saved layout loads them: the block tables of every
    // block into a model that has made no entries yet, then the paragraphs
    // of the reader's block, then the others in any order, each once.
    BookModel* saved = threeBlockModel();
    const auto addresses = *saved->getBlockAddressTable();
    const auto lengths = *saved->getBlockDataLengthTable();
    const auto files = *saved->getBlockIndexDataFileMap();
    const auto paragraphs = *saved->getAddressTable();
    ASSERT_TRUE(service()->saveToCache());
    writeDataFiles(500, 120);

    freshModel(3);
    BookModel* m = model();
    auto cache = service();
    ASSERT_EQ(BookDataCacheService::getState(cache->cacheInfo()), BookDataCacheService::CacheFile);
    ASSERT_TRUE(cache->loadTables());
    EXPECT_EQ(*m->getBlockAddressTable(), addresses);
    EXPECT_EQ(*m->getBlockDataLengthTable(), lengths);
    EXPECT_EQ(*m->getBlockIndexDataFileMap(), files);
    EXPECT_EQ(m->getBlockIndexImageOriSizeMap()->at(0).at(0).width, 640);
    // loadTables leaves the paragraph table without any entries, not with empty ones: a missing
    // entry is how the test tells a block that has not been filled in.
    EXPECT_TRUE(m->getAddressTable()->empty());

    // Both ends of the range are included, so this loads block 2 and nothing else.
    cache->loadParagraphs(2, 2);
    ASSERT_EQ(m->getAddressTable()->size(), 1u);
    EXPECT_EQ(m->getAddressTable()->at(2), paragraphs.at(2));
    // The range takes in block 2 again, which must stay as it is. Block 1 has no paragraphs but
    // still gets an empty entry, or the comparison with the saved table would fail.
    cache->loadParagraphs(0, 2);
    cache->loadParagraphs(2, 2);
    EXPECT_EQ(*m->getAddressTable(), paragraphs);
}

TEST_F(BookDataCacheServiceTest, ParagraphsLoadedBlockByBlockEqualAFullLoad)
{
    const auto saved = saveLongCache();
    freshModel(LongBlocks);
    ASSERT_TRUE(service()->loadCache());
    ASSERT_EQ(*model()->getAddressTable(), saved);

    // The reader's block first, then the others in any order, some twice,
    // some ranges reaching past the book's blocks.
    const std::vector<std::vector<std::pair<int, int>>> orders = {
        {{0, 5}},
        {{2, 2}, {0, 5}},
        {{5, 5}, {4, 4}, {3, 3}, {2, 2}, {1, 1}, {0, 0}},
        {{3, 4}, {-2, 1}, {2, 9}},
        {{1, 1}, {3, 3}, {5, 5}, {0, 5}, {0, 5}},
    };
    for (std::size_t i = 0; i < orders.size(); ++i) {
        SCOPED_TRACE(i);
        // A new model and a new service for each order, so no paragraphs are left from the one
        // before.
        freshModel(LongBlocks);
        auto cache = service();
        ASSERT_EQ(BookDataCacheService::getState(cache->cacheInfo()), BookDataCacheService::CacheFile);
        ASSERT_TRUE(cache->loadTables());
        // In the fourth order the first range brings in blocks 3 and 4, the second, cut to the
        // book, blocks 0 and 1, and the last has just blocks 2 and 5 left to add.
        for (const auto& [first, last] : orders[i]) {
            cache->loadParagraphs(first, last);
        }
        EXPECT_EQ(*model()->getAddressTable(), saved);
    }
}

TEST_F(BookDataCacheServiceTest, BookWithoutParagraphsLoadsEmptyTables)
{
    freshModel(3);
    initData(true);
    // No data files are written in this test: the blocks have length 0, so nothing is needed from
    // them.
    ASSERT_TRUE(service()->saveToCache());

    freshModel(3);
    auto cache = service();
    ASSERT_EQ(BookDataCacheService::getState(cache->cacheInfo()), BookDataCacheService::CacheFile);
    ASSERT_TRUE(cache->loadTables());
    cache->loadParagraphs(1, 1);
    cache->loadParagraphs(0, 2);
    // A block without paragraphs still counts as loaded and has an entry, whether it was asked for
    // alone or as part of a range.
    ASSERT_EQ(model()->getAddressTable()->size(), 3u);
    for (const auto& [block, paragraphs] : *model()->getAddressTable()) {
        EXPECT_TRUE(paragraphs.empty()) << block;
    }
}

TEST_F(BookDataCacheServiceTest, DamageAnywhereInALongParagraphTableIsNoCache)
{
    struct Case {
        const char* what;
        std::uint32_t record;
        std::uint32_t key;
        std::uint32_t address;
        const char* damage;
    };
    // Record 8192 is paragraph 8189 of block 2, so key 208188 repeats the paragraph before it.
    // Record 9007 is the last one, and block 6 is one past the book's blocks 0 to 5. Record 9002
    // is the last of block 2, and its new address of 10001 exceeds the block's length of 10000.
    const std::vector<Case> cases = {
        {"paragraph repeated where the second read starts", 8192, 208188, 8189, "paragraphs out of order"},
        {"paragraph of block 6 in the last record", 9007, 600000, 4, "paragraph of a block the book does not have"},
        {"paragraph past its block in the second read", 9002, 208999, LongBlockLength + 1, "paragraph outside its block"},
    };
    saveLongCache();
    const std::string good = TempDir::read(cachePath());

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = good;
        const std::size_t record = longRecordOffset(c.record);
        put32(bytes, record, c.key);
        // A record is the key followed by the address, 4 bytes each.
        put32(bytes, record + 4, c.address);
        dir.write("novel.p", bytes);
        capture.log().clear();
        expectNoCache(LongBlocks);
        // Twice, because expectNoCache uses one service for the state and another for the load,
        // and both check the file.
        EXPECT_EQ(capture.log().count(std::string("cache file damaged : ") + c.damage), 2u);
    }
}

// The paragraph table stays on disk after the check; records that no longer
// hold when a block is filled in leave that block without paragraphs.
TEST_F(BookDataCacheServiceTest, ParagraphTableChangedAfterTheCheckLoadsNothingWrong)
{
    struct Case {
        const char* what;
        std::uint32_t record;
        std::uint32_t key;
        std::uint32_t address;
        int block;  // whose paragraphs no longer hold
    };
    // Record 9003 is the first of block 4, and key 200000 belongs to block 2. Record 9002 is the
    // last of block 2. Record 0 is the first of block 0, and its new address is exactly 2 GiB.
    const std::vector<Case> cases = {
        {"key of another block", 9003, 200000, 0, 4},
        {"address past the block", 9002, 208999, LongBlockLength + 1, 2},
        {"address from 2 GiB", 0, 0, 0x80000000, 0},
    };
    const auto saved = saveLongCache();
    const std::string good = TempDir::read(cachePath());

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write("novel.p", good);
        freshModel(LongBlocks);
        auto cache = service();
        ASSERT_EQ(BookDataCacheService::getState(cache->cacheInfo()), BookDataCacheService::CacheFile);
        ASSERT_TRUE(cache->loadTables());
        // Changed after loadTables has accepted the file but before any paragraphs are read, so
        // loadParagraphs has to test the records again itself.
        overwrite(longRecordOffset(c.record), Bytes().u32(c.key).u32(c.address).data);
        capture.log().clear();
        cache->loadParagraphs(0, LongBlocks - 1);

        auto expected = saved;
        // One bad record empties its whole block: block 2 loses all 9000 paragraphs because of its
        // last one, while the other blocks load as saved.
        expected[c.block].clear();
        EXPECT_EQ(*model()->getAddressTable(), expected);
        EXPECT_EQ(capture.log().count("cache file changed since it was checked, in block " + std::to_string(c.block)),
                  1u);
    }

    // Cut short: the blocks still to load get nothing, those loaded stay.
    dir.write("novel.p", good);
    freshModel(LongBlocks);
    auto cache = service();
    ASSERT_TRUE(cache->loadTables());
    cache->loadParagraphs(0, 0);
    // Record 5000 lies inside block 2, which covers 3 to 9002, so that block is cut partway and
    // the records of block 4 are gone.
    fs::resize_file(cachePath(), longRecordOffset(5000));
    cache->loadParagraphs(0, LongBlocks - 1);
    EXPECT_EQ(model()->getAddressTable()->at(0), saved.at(0));
    for (int block = 1; block < LongBlocks; ++block) {
        EXPECT_TRUE(model()->getAddressTable()->at(block).empty()) << block;
    }
    // Block 0 was asked for again too, but being loaded already it is not part of the range
    // reported.
    EXPECT_EQ(capture.log().count("paragraphs of blocks 1 to 5 not read"), 1u);
}

TEST_F(BookDataCacheServiceTest, LoadKeepsEntriesAlreadyInTheModel)
{
    saveThreeBlockCache();

    BookModel* m = loadTarget(3);
    (*m->getBlockIndexDataFileMap())[1] = "kept";
    (*m->getAddressTable())[2].append(0, 5);
    (*m->getBlockIndexImageOriSizeMap())[0][0] = ReaderImageSizeHY(1, 2);
    ASSERT_TRUE(service()->loadCache());

    // The name set beforehand wins over the one in the file, while block 0, which had none, is
    // filled in.
    EXPECT_EQ(m->getBlockIndexDataFileMap()->at(1), "kept");
    EXPECT_EQ(m->getBlockIndexDataFileMap()->at(0), dataB());
    // Paragraphs merge one by one: paragraph 0 keeps 5 although the file says 0, and 1 to 7 are
    // added around it.
    EXPECT_EQ(m->getAddressTable()->at(2),
              (ParagraphAddresses{{0, 5}, {1, 10}, {2, 20}, {3, 30}, {4, 40}, {5, 50}, {6, 60}, {7, 70}}));
    EXPECT_EQ(m->getBlockIndexImageOriSizeMap()->at(0).at(0).width, 1);
}

TEST_F(BookDataCacheServiceTest, StoredFullPathsOfAnotherFolderLoadAsTheCurrentDataFiles)
{
    Bytes file;
    const std::string oldA = "/old/library/reader/bookdata//a_novel.cache";
    // The header, two block records of 8 bytes and two names, each with its 2-byte length.
    const std::uint32_t paragraphs = static_cast<std::uint32_t>(40 + 16 + 2 * (2 + oldA.size()));
    // The paragraph and image sections start at the same offset, which is also the end of the
    // file, so both are empty.
    file.u32(1).u32(40).u32(56).u32(paragraphs).u32(paragraphs).zeros(16).u32(BookModel::Version);
    // Block 0 covers bytes 0 to 9 and block 1 bytes 10 to 14, hence the data file of 15 bytes.
    file.u32(0).u32(10).u32(10).u32(5);
    file.name(oldA).name(oldA);
    dir.write("novel.p", file.data);
    writeDataFiles(15, 0);

    freshModel(2);
    auto cache = service();
    EXPECT_EQ(BookDataCacheService::getState(cache->cacheInfo()), BookDataCacheService::CacheFile);
    BookModel* m = initData(false);
    ASSERT_TRUE(cache->loadCache());
    // The folder in the stored path plays no part: its last component picks the data file, and the
    // model gets the current path.
    EXPECT_EQ(m->getBlockIndexDataFileMap()->at(0), dataA());
    EXPECT_EQ(m->getBlockIndexDataFileMap()->at(1), dataA());
    EXPECT_EQ(m->getBlockAddressTable()->at(1), 10);
}

TEST_F(BookDataCacheServiceTest, CacheStateFollowsTheFile)
{
    struct Case {
        const char* what;
        std::function<std::string()> bytes;  // nullptr: no file
        int state;
        int version;
        const char* logLine;
    };
    // The section offsets make no sense on purpose. The version 1 case is still reported as a
    // cache file, so the state query does not judge the sections of such a file.
    const auto header = [](std::uint32_t type, std::uint32_t version) {
        Bytes file;
        file.u32(type).u32(40).u32(0xfffffff0).u32(7).u32(3).zeros(16).u32(version);
        return file.data;
    };
    const std::vector<Case> cases = {
        {"no file", nullptr, 0, 0, "Cache file no exist !!"},
        {"39 bytes", [&] { return header(1, 2).substr(0, 39); }, 0, 0, "cache file size < 40"},
        {"type 0", [&] { return header(0, 2); }, 0, 0, "cache file None"},
        {"type 2", [&] { return header(2, 2); }, 0, 0, "cache file None"},
        {"version 1", [&] { return header(1, 1); }, 1, 1, "cache file success"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removing a file that does not exist is no error, so the first case needs no special
        // handling.
        fs::remove(cachePath());
        // A std::function made from nullptr converts to false, which leaves the folder without a
        // cache file.
        if (c.bytes) {
            dir.write("novel.p", c.bytes());
        }
        freshModel(3);
        capture.log().clear();
        const long long info = service()->cacheInfo();
        EXPECT_EQ(BookDataCacheService::getState(info), c.state);
        EXPECT_EQ(BookDataCacheService::getVersion(info), c.version);
        EXPECT_EQ(capture.log().count(c.logLine), 1u);
    }
}

TEST_F(BookDataCacheServiceTest, ModelHoldingBlockAddressesIsMemoryStateWithoutLookingAtTheFile)
{
    // Reading these few bytes would give CacheNone, so any other answer shows that the file was
    // not consulted.
    dir.write("novel.p", "not a cache at all");
    BookModel* m = loadTarget(3);
    (*m->getBlockAddressTable())[0] = 12;

    EXPECT_EQ(service()->cacheInfo(), BookDataCacheService::CacheMemory);
    // Both spellings are checked because the service's messages about the file start with either
    // one.
    EXPECT_EQ(capture.log().count("Cache file"), 0u);
    EXPECT_EQ(capture.log().count("cache file"), 0u);
}

TEST_F(BookDataCacheServiceTest, StateNames)
{
    EXPECT_EQ(BookDataCacheService::getStrCacheType(BookDataCacheService::CacheNone), "None");
    EXPECT_EQ(BookDataCacheService::getStrCacheType(BookDataCacheService::CacheFile), "file");
    EXPECT_EQ(BookDataCacheService::getStrCacheType(BookDataCacheService::CacheMemory), "Memory");
    // A value outside the enum gets a text of its own, which keeps it distinct from a real
    // CacheNone.
    EXPECT_EQ(BookDataCacheService::getStrCacheType(static_cast<BookDataCacheService::CacheType>(7)), "None_1");
}

TEST_F(BookDataCacheServiceTest, DamagedFileIsNoCacheAndLoadsNothing)
{
    // Offsets in the file of threeBlockModel: data files 64 (names at 66, 81,
    // 96), paragraphs 109 (block 2 paragraph 7 at 181), images 189, end 201.
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
    };
    // The values are picked against the layout above. 209 lies past the end at 201, and 60 as
    // paragraph offset lies before the data files at 64. As data-file offset, 60 leaves 20 bytes
    // of block table, not a multiple of 8. Offset 48 is the address of block 1 and 60 the length
    // of block 2. Paragraph address 201 exceeds block 2's length of 200, key 0 follows 200006, and
    // 195 is the key of the second image.
    const std::vector<Case> cases = {
        {"data-file offset past the end", [](std::string& b) { put32(b, 8, 209); }},
        {"image offset near 4 GiB", [](std::string& b) { put32(b, 16, 0xfffffff0); }},
        {"sections out of order", [](std::string& b) { put32(b, 12, 60); }},
        {"block table not at 40", [](std::string& b) { put32(b, 4, 48); }},
        {"all offsets zero", [](std::string& b) { b.replace(4, 16, std::string(16, '\0')); }},
        {"partial image record", [](std::string& b) { b.pop_back(); }},
        {"partial block record", [](std::string& b) { put32(b, 8, 60); }},
        {"name length past its section", [](std::string& b) { put16(b, 64, 0xffff); }},
        {"empty name", [](std::string& b) { put16(b, 64, 0); }},
        {"name of another file", [](std::string& b) { b[66] = 'c'; }},
        {"paragraph of block 3", [](std::string& b) { put32(b, 181, 300007); }},
        {"paragraph past its block", [](std::string& b) { put32(b, 185, 201); }},
        {"paragraph before the one above it", [](std::string& b) { put32(b, 181, 0); }},
        {"image of block 3", [](std::string& b) { put16(b, 195, 3001); }},
        {"address from 2 GiB", [](std::string& b) { put32(b, 48, 0x80000000); }},
        {"length beyond the data file", [](std::string& b) { put32(b, 60, 0x7fffffff); }},
    };
    const std::string good = saveThreeBlockCache();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case damages its own copy of the good bytes, so a rejection comes from that one
        // change.
        std::string bytes = good;
        c.damage(bytes);
        dir.write("novel.p", bytes);
        expectNoCache(3);
    }
}

TEST_F(BookDataCacheServiceTest, EveryCutOfTheFileIsNoCacheUnlessItEndsOnAnImageRecord)
{
    const std::string good = saveThreeBlockCache();

    for (std::size_t length = 0; length < good.size(); ++length) {
        SCOPED_TRACE(length);
        dir.write("novel.p", good.substr(0, length));
        freshModel(3);
        // The images run to the end of the file and no count of them is stored. A cut at 189 or
        // 195 therefore looks like a complete cache with no image or one image, and the sizes that
        // are missing do no harm.
        const bool wholeImageRecords = length == 189 || length == 195;
        EXPECT_EQ(service()->cacheInfo() != BookDataCacheService::CacheNone, wholeImageRecords);
        initData(false);
        EXPECT_EQ(service()->loadCache(), wholeImageRecords);
        if (!wholeImageRecords) {
            expectNothingLoaded(3);
        }
    }
}

TEST_F(BookDataCacheServiceTest, OversizedFileIsNotRead)
{
    saveThreeBlockCache();
    // Growing the file pads it with zeros, so its first 201 bytes are still the good cache.
    fs::resize_file(cachePath(), 64ull * 1024 * 1024 + 1);

    expectNoCache(3);
}

TEST_F(BookDataCacheServiceTest, CacheOfAnotherBlockCountIsNoCache)
{
    saveThreeBlockCache();

    // The file has block records for three blocks, 24 bytes, where a book of four needs 32.
    expectNoCache(4);
}

TEST_F(BookDataCacheServiceTest, MissingOrShortDataFilesMakeNoCache)
{
    threeBlockModel();
    ASSERT_TRUE(service()->saveToCache());

    struct Case {
        const char* what;
        long sizeA;  // -1: no file
        long sizeB;
        bool valid;
    };
    // Block 2 ends at 500 in "a_" and block 0 at 120 in "b_", so one byte less cuts off block
    // data. Longer files pass, as the blocks are still there in full.
    const std::vector<Case> cases = {
        {"both complete", 500, 120, true},
        {"longer files", 900, 400, true},
        {"no a_ file", -1, 120, false},
        {"no b_ file", 500, -1, false},
        {"a_ one byte short", 499, 120, false},
        {"b_ one byte short", 500, 119, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(dataA());
        fs::remove(dataB());
        // A size of -1 leaves the file out altogether, which is a different case from an empty
        // file.
        if (c.sizeA >= 0) {
            dir.write("a_novel.cache", std::string(static_cast<std::size_t>(c.sizeA), 'a'));
        }
        if (c.sizeB >= 0) {
            dir.write("b_novel.cache", std::string(static_cast<std::size_t>(c.sizeB), 'b'));
        }
        freshModel(3);
        EXPECT_EQ(BookDataCacheService::getState(service()->cacheInfo()),
                  c.valid ? BookDataCacheService::CacheFile : BookDataCacheService::CacheNone);
        initData(false);
        EXPECT_EQ(service()->loadCache(), c.valid);
        if (!c.valid) {
            expectNothingLoaded(3);
            EXPECT_GE(capture.log().count("cache file damaged : data file"), 1u);
        }
    }
}

TEST_F(BookDataCacheServiceTest, DataFileOfOnlyEmptyBlocksMayBeAbsent)
{
    // Block 0 is the only one in "b_". Its paragraphs are cleared along with its length, since
    // paragraph 1 at 40 would lie outside a block of length 0.
    BookModel* m = threeBlockModel();
    (*m->getBlockDataLengthTable())[0] = 0;
    (*m->getAddressTable())[0].clear();
    ASSERT_TRUE(service()->saveToCache());
    // Only "a_" is written; the test's folder has no "b_" file.
    dir.write("a_novel.cache", std::string(500, 'a'));

    freshModel(3);
    EXPECT_EQ(BookDataCacheService::getState(service()->cacheInfo()), BookDataCacheService::CacheFile);
}

TEST_F(BookDataCacheServiceTest, ImageSizesThatDoNotFitTheKeyAreLeftOutAndNeverAlias)
{
    // Seventy blocks, so that blocks 65 and 66 exist and keys reach the 16-bit limit.
    freshModel(70);
    BookModel* m = initData(true);
    auto& sizes = *m->getBlockIndexImageOriSizeMap();
    sizes[3][999] = ReaderImageSizeHY(1, 1);
    sizes[65][535] = ReaderImageSizeHY(2, 2);   // key 65535, the last that fits
    sizes[65][536] = ReaderImageSizeHY(3, 3);   // would be key 0: block 0, image 0
    sizes[66][464] = ReaderImageSizeHY(4, 4);   // would be key 464: block 0, image 464
    sizes[5][1000] = ReaderImageSizeHY(5, 5);   // would be block 6, image 0
    ASSERT_TRUE(service()->saveToCache());
    EXPECT_EQ(capture.log().count("image sizes left out : 3"), 1u);

    const std::string bytes = TempDir::read(cachePath());
    // The two sizes that fit are written in block order: 3 * 1000 + 999 = 3999, then 65 * 1000 +
    // 535 = 65535.
    EXPECT_EQ(bytes.substr(bytes.size() - 12), Bytes().u16(3999).u16(1).u16(1).u16(65535).u16(2).u16(2).data);

    loadTarget(70);
    ASSERT_TRUE(service()->loadCache());
    const auto& loaded = *model()->getBlockIndexImageOriSizeMap();
    // Blocks 0 and 6 are where sizes with wrapped or overflowing keys would have turned up.
    EXPECT_TRUE(loaded.at(0).empty());
    EXPECT_TRUE(loaded.at(6).empty());
    EXPECT_EQ(loaded.at(3).size(), 1u);
    EXPECT_EQ(loaded.at(65).size(), 1u);
    EXPECT_EQ(loaded.at(65).at(535).width, 2);
    EXPECT_TRUE(loaded.at(66).empty());
}

TEST_F(BookDataCacheServiceTest, ModelThatCannotBeSavedLeavesNoCache)
{
    struct Case {
        const char* what;
        std::function<void(BookModel*)> change;
        const char* logLine;
    };
    // Each change breaks one rule a model must meet to be saved: paragraphs numbered without gaps,
    // an address, length and data file for each block, data files that belong to the book,
    // addresses below 2 GiB, paragraphs inside their blocks, and tables that match the block
    // count.
    const std::vector<Case> cases = {
        {"missing paragraph key",
         [](BookModel* m) {
             (*m->getAddressTable())[2] = {{0, 0}, {1, 10}, {2, 20}, {4, 40}, {5, 50}, {6, 60}, {7, 70}};
         },
         "block 2 has no paragraph 3"},
        {"missing block length", [](BookModel* m) { m->getBlockDataLengthTable()->erase(1); },
         "block 1 has no address or length"},
        {"missing data file", [](BookModel* m) { m->getBlockIndexDataFileMap()->erase(2); },
         "data-file table does not match"},
        {"foreign data file", [](BookModel* m) { (*m->getBlockIndexDataFileMap())[1] = "/elsewhere/x.cache"; },
         "is not in a data file of the book : /elsewhere/x.cache"},
        {"address from 2 GiB", [](BookModel* m) { (*m->getBlockAddressTable())[2] = 1LL << 31; },
         "block 2 lies beyond 2 GiB"},
        {"paragraph past its block",
         [](BookModel* m) {
             (*m->getAddressTable())[2] = {{0, 0}, {1, 10}, {2, 20}, {3, 30}, {4, 40}, {5, 50}, {6, 60}, {7, 201}};
         },
         "paragraph 7 lies outside block 2"},
        {"paragraphs of a block the book lacks", [](BookModel* m) { (*m->getAddressTable())[3].append(0, 0); },
         "paragraphs of a block the book does not have : 3"},
        {"block count differs", [](BookModel* m) { m->getHtmlFileNames()->push_back("extra.xhtml"); },
         "block table does not match"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A complete cache from before must not survive a failed save.
        threeBlockModel();
        // This save has to succeed, or there would be no older file for the failing save to
        // remove.
        ASSERT_TRUE(service()->saveToCache());
        c.change(model());
        // Drops the messages of the successful save, so the counts below belong to the failing
        // one.
        capture.log().clear();

        EXPECT_FALSE(service()->saveToCache());
        EXPECT_FALSE(cacheFileExists());
        EXPECT_EQ(capture.log().count(c.logLine), 1u);
        EXPECT_EQ(capture.log().count("saveToCache write Cache file no exist !!"), 1u);
    }
}

TEST_F(BookDataCacheServiceTest, CacheFileThatCannotBeCreatedIsReported)
{
    threeBlockModel();
    // Built by hand because service() uses cachePath(), whose folder exists.
    BookDataCacheService cache(&book, dir.file("missing-folder/novel.p"), {dataA(), dataB()});

    EXPECT_FALSE(cache.saveToCache());
    EXPECT_EQ(capture.log().count("saveToCache cache file is nullptr "), 1u);
    // Saving must not create the folder as a side effect.
    EXPECT_FALSE(fs::exists(dir.file("missing-folder")));
}

// The process may not grow files past a few bytes while it is alive.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &previous);
        // By default SIGXFSZ ends the process. Ignored, it lets the write beyond the limit fail
        // with an error that the service can handle. This has to be in place before the limit is.
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = previous;
        // Only the soft limit is lowered; the hard limit stays, so the destructor may raise the
        // soft one again without special rights.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // The limit is lifted before the handler comes back, so there is no moment when going over
        // it could end the process.
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
    }

private:
    // Holds both the soft and the hard limit as they were before the constructor ran.
    rlimit previous;
    void (*previousHandler)(int);
};

TEST_F(BookDataCacheServiceTest, SaveCutShortByTheDiskLeavesNoCache)
{
    threeBlockModel();
    // Starts as true, so the check below passes only if the save really returned false.
    bool saved = true;
    {
        // 100 bytes stop the 201-byte file inside its data-file names. The scope ends before the
        // checks, so their own output is not limited.
        FileSizeLimit limit(100);
        saved = service()->saveToCache();
    }
    EXPECT_FALSE(saved);
    EXPECT_FALSE(cacheFileExists());
    EXPECT_EQ(capture.log().count("cannot write the cache file"), 1u);
}

TEST_F(BookDataCacheServiceTest, StaleFilesAreRemovedAndFailuresReported)
{
    Bytes oldCache;
    // A bare header of version 1: the four offsets are 40, the end of the file, so every section
    // is empty.
    oldCache.u32(1).u32(40).u32(40).u32(40).u32(40).zeros(16).u32(1);
    dir.write("novel.p", oldCache.data);
    writeDataFiles(10, 10);
    freshModel(3);
    const long long info = service()->cacheInfo();
    EXPECT_EQ(BookDataCacheService::getState(info), BookDataCacheService::CacheFile);
    EXPECT_EQ(BookDataCacheService::getVersion(info), 1);
    initData(false);
    // Being reported as CacheFile is no promise that a file loads; the version returned with the
    // state shows that it is an old one.
    EXPECT_FALSE(service()->loadCache());

    EXPECT_TRUE(service()->removeStaleFiles());
    EXPECT_FALSE(fs::exists(cachePath()));
    EXPECT_FALSE(fs::exists(dataA()));
    EXPECT_FALSE(fs::exists(dataB()));
    // With nothing left to remove, the call still succeeds, so it can be repeated.
    EXPECT_TRUE(service()->removeStaleFiles());

    // A data file that cannot be removed must stop a parse from appending to it.
    dir.write("a_novel.cache/inside", "x");
    dir.write("b_novel.cache", "old");
    capture.log().clear();
    // "a_novel.cache" is now a folder with a file in it, which a plain file removal cannot delete.
    // That failure must not keep "b_" from being removed, and the result still has to be false.
    EXPECT_FALSE(service()->removeStaleFiles());
    EXPECT_FALSE(fs::exists(dataB()));
    EXPECT_EQ(capture.log().count("cannot remove " + dataA()), 1u);
}

} // namespace
