/*
 * Opens generated books through the parse pipeline and checks when the parse cache and the two
 * block data files beside it are written, reused or replaced. A typical test runs a book, sets the
 * files' times back, calls reopen() and runs again, then compares file stamps and copies of the
 * model's tables. The reopen() matters: without it the model still in memory serves the next run
 * and the cache file is not consulted. Damage to the files is therefore done before it. The last
 * test compares the saved bytes with a save made from the finished tables.
 */
#include "core/parse/pipeline/BookParseWorkService.h"

#include "core/foundation/model/BookModel.h"
#include "core/foundation/model/Position.h"
#include "core/parse/cache/BookDataCacheService.h"
#include "core/parse/cache/BookLayoutCacheService.h"
#include "core/parse/host/ParseResult.h"
#include "tests/core/parse/pipeline/PipelineFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

namespace fs = std::filesystem;

namespace {

struct Stamp {
    std::uintmax_t size;
    fs::file_time_type time;
    bool operator==(const Stamp& other) const { return size == other.size && time == other.time; }
};

// Sets the file's time an hour back, so that any later write shows.
Stamp age(const std::string& path)
{
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1));
    // The time is read back after it is set, since the file system may round it and a later
    // stamp() has to compare equal.
    return {fs::file_size(path), fs::last_write_time(path)};
}

Stamp stamp(const std::string& path)
{
    return {fs::file_size(path), fs::last_write_time(path)};
}

// What the cache carries, as the model holds it.
struct Tables {
    // The tables are held by value, so a snapshot stays valid and unchanged after the model it
    // came from is reopened.
    std::map<int, std::string> files;
    std::map<int, long long> addresses;
    std::map<int, long long> lengths;
    PerBlock<ParagraphAddresses> paragraphs;
    bool operator==(const Tables& other) const
    {
        return files == other.files && addresses == other.addresses && lengths == other.lengths &&
               paragraphs == other.paragraphs;
    }
};

Tables tablesOf(BookModel& model)
{
    return {*model.getBlockIndexDataFileMap(), *model.getBlockAddressTable(), *model.getBlockDataLengthTable(),
            *model.getAddressTable()};
}

// Each data file is exactly as long as the blocks recorded in it.
void expectDataFilesMatchTheTables(PipelineBook& book)
{
    BookModel& model = *book.model();
    std::map<std::string, long long> end;
    for (const auto& [block, file] : *model.getBlockIndexDataFileMap()) {
        // A file's expected size is the furthest end of its blocks: blocks at 0 with length 100
        // and at 100 with length 50 give 150. Bytes left over from earlier data make the real file
        // longer than that and fail the check.
        end[file] = std::max(end[file], (*model.getBlockAddressTable())[block] + (*model.getBlockDataLengthTable())[block]);
    }
    for (const auto& [file, size] : end) {
        EXPECT_EQ(static_cast<long long>(fs::file_size(file)), size) << file;
    }
}

unsigned int uint32At(const std::string& bytes, std::size_t offset)
{
    unsigned int value = 0;
    // Reads the lowest byte first in the file, so 01 00 00 00 gives 1. The cast to unsigned char
    // keeps a byte such as 0xff from being sign-extended over the higher bits. The caller must
    // make sure that offset + 4 bytes exist.
    for (int i = 3; i >= 0; --i) {
        value = value << 8 | static_cast<unsigned char>(bytes[offset + i]);
    }
    return value;
}

// A start inside the book leaves blocks on both sides of it, so a run has to handle those before
// the start as well as those after.
const long long Block4 = Position::makeStaticNumber(4, 0, 0);

} // namespace

TEST(BookParseWorkCacheTest, TheFirstOpenSavesTheCacheAndTheNextOpenWritesNoBlockData)
{
    PipelineBook book(10);
    ASSERT_EQ(book.run(Block4, true), ParseResult::Success) << book.information;
    const std::string cache = TempDir::read(book.cachePath());
    // The version is read at offset 36 and takes four bytes, hence at least 40.
    ASSERT_GE(cache.size(), 40u);
    EXPECT_EQ(uint32At(cache, 0), 1u);
    EXPECT_EQ(uint32At(cache, 36), static_cast<std::uint32_t>(BookModel::Version));
    // Taken before reopen(), as the reference for what the cache must bring back.
    const Tables written = tablesOf(*book.model());
    const Stamp a = age(book.dataPath("a_"));
    const Stamp b = age(book.dataPath("b_"));
    const Stamp p = age(book.cachePath());

    book.reopen();
    ASSERT_EQ(book.run(Block4, true), ParseResult::Success) << book.information;
    EXPECT_EQ(stamp(book.dataPath("a_")), a);
    EXPECT_EQ(stamp(book.dataPath("b_")), b);
    EXPECT_EQ(stamp(book.cachePath()), p) << "a loaded cache is not saved again";
    EXPECT_TRUE(tablesOf(*book.model()) == written);
    EXPECT_EQ(book.handler.calls, 2) << "the table of contents is built on every first open";
    // The client outlives reopen(), so index 1 is the second open's call.
    ASSERT_EQ(book.client->fake.finishAllCalls().size(), 2u);
    EXPECT_TRUE(book.client->fake.finishAllCalls()[1].firstOpen);
    EXPECT_GT(book.model()->getTotalPageCount(), 0);

    // A model still in memory is used as it is, whatever the file holds.
    fs::resize_file(book.cachePath(), 39);
    const Stamp truncated = age(book.cachePath());
    ASSERT_EQ(book.run(0, true), ParseResult::Success);
    EXPECT_EQ(stamp(book.dataPath("a_")), a);
    EXPECT_EQ(stamp(book.cachePath()), truncated);
    EXPECT_TRUE(tablesOf(*book.model()) == written);
}

TEST(BookParseWorkCacheTest, AnUnusableCacheIsReplacedAndItsDataWrittenAfresh)
{
    struct Case {
        const char* name;
        std::function<void(PipelineBook&)> spoil;
    };
    // Lengthens a data file past its last block. If the next open wrote over the old content
    // without truncating it, the extra bytes would remain and expectDataFilesMatchTheTables would
    // see them.
    const auto appendJunk = [](const std::string& path) {
        std::ofstream(path, std::ios::binary | std::ios::app) << "stale bytes of an earlier layout";
    };
    const Case cases[] = {
        {"a cache of the version before, whose page starts this one no longer makes",
         [&](PipelineBook& book) {
             std::fstream file(book.cachePath(), std::ios::binary | std::ios::in | std::ios::out);
             file.seekp(36);
             // Only the lowest byte carries the number, so this equals the version before as long
             // as that is below 256.
             const char before[4] = {static_cast<char>(BookModel::Version - 1), 0, 0, 0};
             file.write(before, 4);
             appendJunk(book.dataPath("a_"));
         }},
        {"a cache cut short", [&](PipelineBook& book) {
             fs::resize_file(book.cachePath(), fs::file_size(book.cachePath()) - 3);
             appendJunk(book.dataPath("b_"));
         }},
        {"an incomplete cache", [&](PipelineBook& book) {
             std::fstream file(book.cachePath(), std::ios::binary | std::ios::in | std::ios::out);
             // Clears the first field, which is 1 in a cache that was saved completely.
             file.write("\x00\x00\x00\x00", 4);
         }},
        {"a missing data file", [](PipelineBook& book) { fs::remove(book.dataPath("b_")); }},
        {"a data file shorter than its blocks",
         [](PipelineBook& book) { fs::resize_file(book.dataPath("a_"), fs::file_size(book.dataPath("a_")) - 10); }},
    };
    for (const Case& c : cases) {
        PipelineBook book(10);
        ASSERT_EQ(book.run(Block4, true), ParseResult::Success) << c.name;
        c.spoil(book);
        // Drops the model in memory, so that the next run has to face the spoiled files.
        book.reopen();
        ASSERT_EQ(book.run(Block4, true), ParseResult::Success) << c.name << ": " << book.information;
        expectDataFilesMatchTheTables(book);
        const std::string cache = TempDir::read(book.cachePath());
        ASSERT_GE(cache.size(), 40u) << c.name;
        EXPECT_EQ(uint32At(cache, 0), 1u) << c.name;
        EXPECT_EQ(uint32At(cache, 36), static_cast<std::uint32_t>(BookModel::Version)) << c.name;

        // The new cache serves the next open.
        const Stamp a = age(book.dataPath("a_"));
        book.reopen();
        ASSERT_EQ(book.run(Block4, true), ParseResult::Success) << c.name;
        EXPECT_EQ(stamp(book.dataPath("a_")), a) << c.name;
    }
}

TEST(BookParseWorkCacheTest, AFailedOrCancelledFirstOpenLeavesNoCacheAndTheNextOpenRewritesTheData)
{
    PipelineBook book(10);
    book.writeChapter(7, 20, TriggerCharacter);
    BookModel* model = book.model();
    // The lambda keeps a plain pointer to the current model, so it is removed below before the
    // book is reopened. Chapter 7 keeps its trigger character, and the second run passes it only
    // because no trigger is set any more.
    book.client->trigger = [model] { model->setOver(true); };
    ASSERT_EQ(book.run(Block4, true), ParseResult::Cancelled);
    EXPECT_FALSE(fs::exists(book.cachePath()));

    book.client->trigger = nullptr;
    book.reopen();
    ASSERT_EQ(book.run(Block4, true), ParseResult::Success) << book.information;
    // The cancelled run may have left block data behind; none of it may remain beyond the blocks
    // now recorded.
    expectDataFilesMatchTheTables(book);
    EXPECT_TRUE(fs::exists(book.cachePath()));
}

// A run makes each block's part of the saved files as the block is done; the
// files hold what a save from the model's tables at the run's end holds.
TEST(BookParseWorkCacheTest, TheSavedFilesHoldWhatTheTablesHoldAtTheEnd)
{
    for (const long long start : {0LL, Block4}) {
        SCOPED_TRACE(start);
        PipelineBook book(9);
        ASSERT_EQ(book.run(start, true), ParseResult::Success) << book.information;
        BookModel& model = *book.model();
        // A separate path, so that this save does not overwrite the file it is compared with.
        const std::string again = book.folder.file("again.p");
        BookDataCacheService cache(&book.book, again,
                                   {book.dataPath(BookParseWorkService::PrefixA),
                                    book.dataPath(BookParseWorkService::PrefixB)});
        ASSERT_TRUE(cache.saveToCache());
        EXPECT_EQ(TempDir::read(again), TempDir::read(book.cachePath()));

        // Layout parts made per block join into the file a save makes from the tables.
        std::vector<BookLayoutCacheService::BlockRecords> records(static_cast<std::size_t>(model.getBlockCount()));
        records[1].anchors = {{"c1.xhtml#p3", 0}, {"c1.xhtml#p30", 1}};
        records[2].images = {{200001, 5}};
        records[3].readProblem = "a problem";
        const std::string fromTables = book.folder.file("tables.p");
        const std::string fromParts = book.folder.file("parts.p");
        // This save comes before the loop, while the records have no layout parts yet, so it has
        // to encode from the model's tables.
        ASSERT_TRUE(BookLayoutCacheService(&model, fromTables).save("key", records));
        for (int block = 0; block < model.getBlockCount(); ++block) {
            // The model's table lock is held while a block is encoded from its tables, and
            // released at the end of each turn, before the save below.
            std::lock_guard<std::mutex> lock(model.getTableLock());
            BookLayoutCacheService::encodeBlock(model, block, records[static_cast<std::size_t>(block)]);
            EXPECT_FALSE(records[static_cast<std::size_t>(block)].layout.empty()) << block;
        }
        ASSERT_TRUE(BookLayoutCacheService(&model, fromParts).save("key", records));
        EXPECT_EQ(TempDir::read(BookLayoutCacheService::layoutPath(fromParts)),
                  TempDir::read(BookLayoutCacheService::layoutPath(fromTables)));
    }
}
