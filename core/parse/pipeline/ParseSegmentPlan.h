#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class BookModel;

// How a run from block 0 divides a book among its parse threads, and the
// block data of the segments beyond the second.
//
// Segment 0 is block 0 and the blocks after it up to segment 1's first; it
// writes the "a_" file. Segment 1 writes the "b_" file. The book keeps exactly
// these two data files, so each later segment writes its blocks to a part
// file of its own beside "b_" (not to memory: a long book's parts in hand at
// once were tens of megabytes) and records their addresses and lengths in
// tables of this plan, never in the model's: the reading engine reads a block
// once its length is recorded. Once segment 1 is done, each later segment's
// part is appended to "b_" as soon as it is done, and after the join publish
// records the blocks in the model.
class ParseSegmentPlan {
public:
    // Never more threads than this, whatever the machine has.
    static constexpr int MaxThreads = 8;
    // The segments a thread takes on average. Blocks of equal size can cost
    // very different times, so the threads take the next segment as they
    // become free: one that drew cheap blocks takes another instead of
    // idling while another thread finishes a dear one.
    static constexpr int SegmentsPerThread = 3;
    static constexpr int MaxSegments = MaxThreads * SegmentsPerThread;
    // A book is split over two threads from this much content on, and over
    // more only while each gets this much: below it a thread costs more to
    // start than it saves, its stack and heap being new memory.
    static constexpr std::uint64_t MinThreadContent = 48u << 10;
    // The same for a thread that waits in the pool already, which costs
    // little more than its wake-up.
    static constexpr std::uint64_t MinWaitingThreadContent = 16u << 10;
    // Each segment gets this much content at least.
    static constexpr std::uint64_t MinSegmentContent = 16u << 10;
    // What a block weighs beyond its content when the segments are balanced.
    static constexpr std::uint64_t BlockWeight = 512;

    // How a run from block 0 divides a book: its threads (1: one pass), the
    // first block of each segment ({0} for one pass), and the threads the
    // book is worth when they all wait in the pool.
    struct Division {
        int threads = 1;
        std::vector<int> starts{0};
        int threadsWhenWaiting = 1;
    };
    // waitingThreads: the threads waiting in the pool now, which the run
    // may use beyond those worth starting.
    static Division divide(const std::vector<std::uint64_t>& blockSizes, int threadLimit, int waitingThreads);

    // The first block of each segment, for at most limit segments: {0} when
    // the book is parsed in one pass. The blocks after
    // block 0 are balanced by their weight (content size plus blockWeight
    // each). A book of fewer than three blocks or under minContent of content
    // takes one pass; from minContent on it takes two segments, and more only
    // while each still gets minContent of content.
    static std::vector<int> chooseStarts(const std::vector<std::uint64_t>& blockSizes, int limit,
                                         std::uint64_t minContent, std::uint64_t blockWeight);
    // starts: as chooseStarts gives them; blockCount: the book's; pathB: the
    // "b_" data file.
    ParseSegmentPlan(std::vector<int> starts, int blockCount, std::string pathB);
    ~ParseSegmentPlan();
    ParseSegmentPlan(const ParseSegmentPlan&) = delete;
    ParseSegmentPlan& operator=(const ParseSegmentPlan&) = delete;

    int count() const { return static_cast<int>(starts.size()); }
    // The segments after the first in the order threads take them: segment
    // 1, then the others heaviest first (blockSizes as for chooseStarts), as
    // a heavy segment taken last would keep its thread busy long after the
    // others are done.
    std::vector<int> takingOrder(const std::vector<std::uint64_t>& blockSizes) const;
    int first(int segment) const { return starts[static_cast<std::size_t>(segment)]; }
    int last(int segment) const;
    int segmentOf(int block) const;
    // The file the segment's block data goes to: its part from segment 2 on.
    std::string dataPath(int segment, const std::string& pathA) const;
    // The part file of segment 2 or later of a book whose second data file is
    // pathB: whoever clears the cache folder keeps an open book's parts.
    static std::string partPath(const std::string& pathB, int segment);
    // The block address and length tables a segment writes to: null for
    // segments 0 and 1 (the model's own), the plan's for later segments.
    std::map<int, long long>* addressTable(int segment);
    std::map<int, long long>* lengthTable(int segment);

    // Appends the data of a segment from 2 on to "b_", after whatever is
    // there: call it once segment 1 is done, for the later segments in any
    // order, from one thread at a time. Its part is removed once the data is
    // in "b_"; publish reads it back should it have to write it again. False
    // when the data is not wholly in "b_": nothing more is appended then
    // until publish.
    bool append(int segment);
    // Makes "b_" hold exactly segments 2 .. upTo - 1 after segment 1's blocks
    // (appending those not appended yet, writing them again when a later
    // one was appended too) and records their blocks in the model's tables
    // under its table lock, so that their pages become whole. False, with
    // the cause in failure, when a segment's data cannot be appended: then
    // none of them is recorded or kept in "b_".
    bool publish(BookModel& model, int upTo, std::string& failure);
    // Takes back from "b_" everything the segments from 2 on appended.
    void discard();

private:
    // Block -> value, one entry per block of a segment from 2 on.
    struct Tables {
        std::map<int, long long> addresses;
        std::map<int, long long> lengths;
        // Its data read back from "b_" (readBack), to be written again.
        std::string data;
        bool readBack = false;
        // Where the data went in "b_", and how much, when it went.
        long long offset = 0;
        long long size = 0;
        bool written = false;
    };
    // The bytes copied at a time from a part to "b_".
    static constexpr std::size_t PieceBytes = 256u << 10;
    // Appends the segment's part to "b_"; its size, or -1 when it is not
    // wholly there.
    long long copyPart(int segment);
    // Cuts "b_" back to size bytes.
    void cut(long long size);
    // Takes the data of an appended segment back from "b_" into its memory;
    // false when it cannot be read.
    bool readBack(int segment);

    std::vector<int> starts;
    int blockCount;
    std::string pathB;
    // Indexed by segment; unused for segments 0 and 1.
    std::vector<Tables> tables;
    // "b_" while the later segments are appended: its descriptor, its end
    // before the first of them and now.
    int out = -1;
    long long firstEnd = -1;
    long long end = -1;
    bool writeFailed = false;
};
