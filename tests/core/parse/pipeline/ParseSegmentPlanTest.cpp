/*
 * Checks how a plan cuts a book's blocks into segments and threads, and how segments written apart
 * end up in one second data file. Two tests pass lists of block sizes to static functions; the
 * other three work on real files in a temporary folder. There the helpers play the parsing passes:
 * they write a part and fill the segment's tables by hand. append then adds one part to the end of
 * "b_" in whatever order segments finish, and publish settles the file and records the final
 * addresses in the BookModel. The file tests share the layout {0, 2, 4, 5} over seven blocks, on
 * which the literal bytes and offsets depend.
 */
#include "core/parse/pipeline/ParseSegmentPlan.h"

#include "core/foundation/model/Book.h"
#include "core/foundation/model/BookModel.h"
#include "core/parse/pipeline/BookParseWorkService.h"
#include "tests/support/CapturingLogger.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t Min = ParseSegmentPlan::MinThreadContent;
constexpr std::uint64_t Weight = ParseSegmentPlan::BlockWeight;

// Gives the first block of each segment, beginning with 0; a segment runs up to the block before
// the next start. The last two arguments are fixed here so that a case varies only the sizes and
// the limit.
std::vector<int> starts(const std::vector<std::uint64_t>& sizes, int limit)
{
    return ParseSegmentPlan::chooseStarts(sizes, limit, Min, Weight);
}

// A later segment's part as its pass leaves it.
void writePart(const ParseSegmentPlan& plan, int segment, const std::string& data)
{
    // The temporary stream is closed at the end of this statement, so the bytes are on disk before
    // a caller goes on to append. The empty path is enough because dataPath hands its argument
    // back for segment 0, and later segments have names of their own.
    std::ofstream(plan.dataPath(segment, std::string()), std::ios::binary) << data;
}

// Segments 2 and 3 of a plan over blocks {0, 2, 4, 5} of seven, as their
// passes leave them: segment 2 holds block 4 ("22"), segment 3 blocks 5 and 6.
void fillLaterSegments(ParseSegmentPlan& plan)
{
    writePart(plan, 2, "22");
    // Six bytes in one part: block 5 takes offset 0 with length 4, block 6 offset 4 with length 2.
    // The addresses set below count from the start of the part, not of "b_"; publish has to shift
    // them.
    writePart(plan, 3, "3333" "44");
    (*plan.addressTable(2))[4] = 0;
    (*plan.lengthTable(2))[4] = 2;
    (*plan.addressTable(3))[5] = 0;
    (*plan.lengthTable(3))[5] = 4;
    (*plan.addressTable(3))[6] = 4;
    (*plan.lengthTable(3))[6] = 2;
}

} // namespace

TEST(ParseSegmentPlanTest, SegmentsBalanceTheBlocksAfterBlockZeroWithinTheLimits)
{
    const std::uint64_t k = 1024;
    struct Case {
        const char* name;
        std::vector<std::uint64_t> sizes;
        int limit;
        std::vector<int> expected;
    };
    // Block 0 stays out of the balance, so blocks 1 to 16 are shared out: a limit of 2 cuts at 9
    // (1-8 and 9-16), a limit of 4 at 5, 9 and 13.
    const std::vector<std::uint64_t> even(17, 40 * k);  // 680 KiB: content for 14 segments
    const Case cases[] = {
        {"under the content for two", {20 * k, 20 * k, 7 * k}, 8, {0}},
        {"two blocks", {100 * k, 100 * k}, 8, {0}},
        {"one thread", even, 1, {0}},
        {"two halves after block 0", even, 2, {0, 9}},
        {"four", even, 4, {0, 5, 9, 13}},
        {"no more than the content allows", even, 64, {0, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 14, 15, 16}},
        // Three blocks after block 0 make three segments at most.
        {"no more segments than blocks after block 0, the first keeping two", {10 * k, 100 * k, 100 * k, 100 * k}, 8,
         {0, 2, 3}},
        {"a big block 0 does not count in the balance", {300 * k, 1 * k, 1 * k, 1 * k}, 8, {0, 2, 3}},
        // 100 KiB of content makes two segments; 150 KiB three, not more.
        {"two segments from the least content", {25 * k, 25 * k, 25 * k, 25 * k}, 8, {0, 3}},
        {"each further segment needs its content", {25 * k, 25 * k, 25 * k, 25 * k, 25 * k, 25 * k}, 8, {0, 3, 4}},
        // One big block makes a segment alone.
        {"a big block", {400 * k, 10 * k, 10 * k, 300 * k, 10 * k, 10 * k}, 3, {0, 3, 4}},
        {"empty blocks weigh too", {60 * k, 0, 0, 0, 0, 0, 0, 0}, 2, {0, 5}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(starts(c.sizes, c.limit), c.expected) << c.name;
    }
}

TEST(ParseSegmentPlanTest, ABookGetsAThreadPerContentItIsWorthAndAFewSegmentsPerThread)
{
    const std::uint64_t k = 1024;
    struct Case {
        const char* name;
        std::vector<std::uint64_t> sizes;
        int threadLimit;
        int waiting;
        int threads;
        std::size_t segments;
        // Expected whether or not a thread waits now: the first small book has waiting 0 and gets
        // one thread, yet must still report 2 here.
        int threadsWhenWaiting;
    };
    // In the last row three segments for each of 4 threads would be 12, but only four blocks
    // follow block 0, so 4 are expected.
    const Case cases[] = {
        {"a small book: one pass", {20 * k, 20 * k, 7 * k}, 8, 0, 1, 1, 2},
        {"a small book and a thread waiting: two", {20 * k, 20 * k, 7 * k}, 8, 1, 2, 2, 2},
        {"one thread asked for", std::vector<std::uint64_t>(40, 100 * k), 1, 4, 1, 1, 1},
        {"a big book: every thread, three segments each", std::vector<std::uint64_t>(40, 100 * k), 8, 0, 8, 24, 8},
        {"never more than the most threads", std::vector<std::uint64_t>(80, 100 * k), 64, 16, 8, 24, 8},
        {"threads as the content allows, segments too", std::vector<std::uint64_t>(9, 16 * k), 8, 0, 3, 8, 8},
        {"threads waiting: as many as the content allows them", std::vector<std::uint64_t>(9, 16 * k), 8, 4, 5, 8, 8},
        {"no more segments than blocks after block 0", std::vector<std::uint64_t>(5, 100 * k), 8, 0, 4, 4, 4},
    };
    for (const Case& c : cases) {
        const ParseSegmentPlan::Division division = ParseSegmentPlan::divide(c.sizes, c.threadLimit, c.waiting);
        EXPECT_EQ(division.threads, c.threads) << c.name;
        EXPECT_EQ(division.starts.size(), c.segments) << c.name;
        EXPECT_EQ(division.starts.front(), 0) << c.name;
        EXPECT_EQ(division.threadsWhenWaiting, c.threadsWhenWaiting) << c.name;
    }
}

TEST(ParseSegmentPlanTest, LaterSegmentsWriteOwnTablesAndPartsAndJoinTheSecondDataFileInOrder)
{
    TempDir folder;
    const std::string pathA = folder.file("a_book.cache");
    const std::string pathB = folder.file("b_book.cache");
    // The segments hold blocks 0-1, 2-3, 4 and 5-6; the last one ends at the block count less one.
    ParseSegmentPlan plan({0, 2, 4, 5}, 7, pathB);
    ASSERT_EQ(plan.count(), 4);
    EXPECT_EQ(plan.last(0), 1);
    EXPECT_EQ(plan.last(2), 4);
    EXPECT_EQ(plan.last(3), 6);
    EXPECT_EQ(plan.segmentOf(0), 0);
    EXPECT_EQ(plan.segmentOf(3), 1);
    EXPECT_EQ(plan.segmentOf(6), 3);
    EXPECT_EQ(plan.dataPath(0, pathA), pathA);
    // Segment 1 writes straight into "b_", which is why it has no address table of its own below,
    // while segments 2 and 3 write parts that are joined later.
    EXPECT_EQ(plan.dataPath(1, pathA), pathB);
    EXPECT_NE(plan.dataPath(2, pathA), pathB);
    EXPECT_NE(plan.dataPath(3, pathA), plan.dataPath(2, pathA));
    EXPECT_EQ(plan.addressTable(1), nullptr);
    ASSERT_NE(plan.addressTable(3), nullptr);
    // The entries for blocks 5 and 6 are there before any pass has written.
    EXPECT_EQ(plan.addressTable(3)->size(), 2u);

    // These three bytes are segment 1's data. They arrive after the plan was made, so the offset
    // for the first append cannot be fixed in the constructor.
    folder.write("b_book.cache", "BBB");
    fillLaterSegments(plan);

    Book book;
    book.bookId = "segment-plan";
    BookModel& model = *BookModel::getBookModel(&book);
    for (int block = 0; block < 7; ++block) {
        model.prepareBlock(block);
    }
    // Segment 3 is done first and appended first; publish appends the rest.
    ASSERT_TRUE(plan.append(3));
    EXPECT_EQ(TempDir::read(pathB), "BBB3333" "44");
    std::string failure;
    // The number is how many segments, counted from segment 0, are to be kept: 4 keeps them all, 3
    // would drop segment 3.
    ASSERT_TRUE(plan.publish(model, 4, failure)) << failure;
    EXPECT_EQ(TempDir::read(pathB), "BBB3333" "4422");
    // Each address is where the part landed plus the offset within it. Segment 3 landed at 3,
    // after "BBB", so block 5 is at 3 and block 6 at 3 + 4 = 7; segment 2 landed after those six
    // bytes, so block 4 is at 9.
    const std::map<int, long long> addresses{{4, 9}, {5, 3}, {6, 7}};
    const std::map<int, long long> lengths{{4, 2}, {5, 4}, {6, 2}};
    for (const auto& [block, address] : addresses) {
        EXPECT_EQ(model.getBlockAddressTable()->at(block), address) << block;
        EXPECT_EQ(model.getBlockDataLengthTable()->at(block), lengths.at(block)) << block;
        EXPECT_EQ(model.getBlockIndexDataFileMap()->at(block), pathB) << block;
    }

    // What a segment after a failed one appended is taken back, and a
    // cancelled run keeps nothing of the later segments.
    const std::string pathB2 = folder.file("b_other.cache");
    for (const bool cancelled : {false, true}) {
        folder.write("b_other.cache", "BB");
        // The tables of this plan stay unfilled, as this round checks only the bytes of the file.
        ParseSegmentPlan cut({0, 2, 4, 5}, 7, pathB2);
        writePart(cut, 2, "22");
        writePart(cut, 3, "333");
        ASSERT_TRUE(cut.append(3));
        ASSERT_TRUE(cut.append(2));
        EXPECT_FALSE(cut.append(4)) << "no such segment";
        if (cancelled) {
            cut.discard();
            EXPECT_EQ(TempDir::read(pathB2), "BB");
        } else {
            // Before this call the file reads "BB33322". Keeping three segments means cutting out
            // "333" from the middle, not just shortening the file.
            ASSERT_TRUE(cut.publish(model, 3, failure)) << failure;
            EXPECT_EQ(TempDir::read(pathB2), "BB22");
        }
    }

    // "b_" cannot be written: nothing is recorded.
    const std::map<int, long long> before = *model.getBlockAddressTable();
    ParseSegmentPlan unwritable({0, 2, 4, 5}, 7, folder.file("missing/b_book.cache"));
    writePart(unwritable, 2, "22");
    EXPECT_FALSE(unwritable.publish(model, 4, failure));
    EXPECT_NE(failure.find("could not be appended"), std::string::npos) << failure;
    // The earlier table was copied by value, so this compares the live one with its state before
    // the failed call: an address must not change unless its data reached the file.
    EXPECT_EQ(*model.getBlockAddressTable(), before);
    BookModel::clearBookModel(&book);
}

TEST(ParseSegmentPlanTest, ASegmentsPartGoesOnceAppendedAndItsDataComesBackFromTheFileWhenWrittenAgain)
{
    TempDir folder;
    const std::string pathB = folder.file("b_book.cache");
    Book book;
    book.bookId = "segment-plan-memory";
    BookModel& model = *BookModel::getBookModel(&book);
    for (int block = 0; block < 7; ++block) {
        model.prepareBlock(block);
    }
    folder.write("b_book.cache", "BB");
    // Held by pointer so that the test can replace the plan and end it at a chosen moment.
    auto plan = std::make_unique<ParseSegmentPlan>(std::vector<int>{0, 2, 4, 5}, 7, pathB);
    fillLaterSegments(*plan);

    // Done in the order 3, 2: each is in "b_" and its part gone.
    ASSERT_TRUE(plan->append(3));
    EXPECT_FALSE(fs::exists(plan->dataPath(3, std::string())));
    ASSERT_TRUE(plan->append(2));
    EXPECT_FALSE(fs::exists(plan->dataPath(2, std::string())));
    EXPECT_EQ(TempDir::read(pathB), "BB" "333344" "22");

    // Segment 3 did not finish its run after all: "b_" is written again
    // with segment 2 alone, read back from where it went.
    std::string failure;
    // Segment 2's bytes now exist only in "b_", at offset 2 + 6 = 8, so they must be read before
    // the file is cut back to "BB" and written again.
    ASSERT_TRUE(plan->publish(model, 3, failure)) << failure;
    EXPECT_EQ(TempDir::read(pathB), "BB22");
    // The address follows the move from 8 to 2, right after "BB".
    EXPECT_EQ(model.getBlockAddressTable()->at(4), 2);
    EXPECT_EQ(model.getBlockDataLengthTable()->at(4), 2);

    // A part left by a run that stopped is removed by the next run's plan,
    // and a part never appended goes with the plan.
    writePart(*plan, 3, "stale");
    plan = std::make_unique<ParseSegmentPlan>(std::vector<int>{0, 2, 4, 5}, 7, pathB);
    EXPECT_FALSE(fs::exists(plan->dataPath(3, std::string())));
    writePart(*plan, 3, "3333" "44");
    // The path is copied now because the plan that can name it is gone after the reset.
    const std::string part = plan->dataPath(3, std::string());
    plan.reset();
    EXPECT_FALSE(fs::exists(part));
    BookModel::clearBookModel(&book);
}

TEST(ParseSegmentPlanTest, APartGoneFromUnderItsPassIsNotTakenForAnEmptyOne)
{
    TempDir folder;
    const std::string pathB = folder.file("b_book.cache");
    folder.write("b_book.cache", "BB");
    ParseSegmentPlan plan({0, 2, 4, 5}, 7, pathB);
    fillLaterSegments(plan);
    // Segment 2 wrote a block, then its part went (a cleaner, a user).
    fs::remove(plan.dataPath(2, std::string()));
    // The length table still says 2 bytes for block 4, so a missing part means lost data and
    // append must fail, leaving "b_" as it was.
    EXPECT_FALSE(plan.append(2));
    EXPECT_EQ(TempDir::read(pathB), "BB");

    // A segment whose blocks wrote nothing has no part to lose.
    ParseSegmentPlan empty({0, 2, 4, 5}, 7, pathB);
    // There is no part here either, but no length was recorded for block 4, so append succeeds and
    // adds nothing.
    EXPECT_TRUE(empty.append(2));
    EXPECT_EQ(TempDir::read(pathB), "BB");
}
