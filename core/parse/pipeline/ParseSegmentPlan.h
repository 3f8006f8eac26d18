#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class AppLogger;
class BookModel;

// How a run from block 0 divides a book among its parse threads, and the
// block data of the segments beyond the second.
//
// Segment 0 is block 0 and the blocks after it up to segment 1's first; it
// writes the "a_" file. Segment 1 writes the "b_" file. The book keeps exactly
// these two data files, so each later segment writes a temporary file of its
// own beside "b_" and records its blocks' addresses and lengths in tables of
// this plan, never in the model's: the reading engine reads a block once its
// length is recorded, and must never be sent to a temporary file. Once the
// passes are joined, publish appends the temporary files to "b_" in segment
// order and records their blocks in the model, as if segment 1 had written
// them.
class ParseSegmentPlan {
public:
    // Never more threads than this, whatever the machine has.
    static constexpr int MaxThreads = 8;
    // The segments a thread takes on average. Blocks of equal size can cost
    // very different times, so the threads take segments in order as they
    // become free: one that drew cheap blocks takes the next segment instead
    // of idling while another finishes a dear one.
    static constexpr int SegmentsPerThread = 3;
    static constexpr int MaxSegments = MaxThreads * SegmentsPerThread;
    // A book is split over two threads from this much content on, and over
    // more only while each gets this much: below it a thread costs more to
    // set up than it saves.
    static constexpr std::uint64_t MinThreadContent = 48u << 10;
    // Each segment gets this much content at least.
    static constexpr std::uint64_t MinSegmentContent = 16u << 10;
    // What a block weighs beyond its content when the segments are balanced.
    static constexpr std::uint64_t BlockWeight = 512;

    // How a run from block 0 divides a book: its threads (1: one pass) and
    // the first block of each segment ({0} for one pass).
    struct Division {
        int threads = 1;
        std::vector<int> starts{0};
    };
    static Division divide(const std::vector<std::uint64_t>& blockSizes, int threadLimit);

    // The first block of each segment, for at most limit segments: {0} when
    // the book is parsed in one pass. The blocks after
    // block 0 are balanced by their weight (content size plus blockWeight
    // each). A book of fewer than three blocks or under minContent of content
    // takes one pass; from minContent on it takes two segments, and more only
    // while each still gets minContent of content.
    static std::vector<int> chooseStarts(const std::vector<std::uint64_t>& blockSizes, int limit,
                                         std::uint64_t minContent, std::uint64_t blockWeight);
    // The temporary data file of a segment (2 or later), beside pathB.
    static std::string temporaryPath(const std::string& pathB, int segment);
    // Removes the temporary files a run that ended abruptly may have left
    // beside pathB; false when one of them stays.
    static bool removeLeftovers(const std::string& pathB);

    // starts: as chooseStarts gives them; blockCount: the book's; pathB: the
    // "b_" data file.
    ParseSegmentPlan(std::vector<int> starts, int blockCount, std::string pathB);
    ParseSegmentPlan(const ParseSegmentPlan&) = delete;
    ParseSegmentPlan& operator=(const ParseSegmentPlan&) = delete;

    int count() const { return static_cast<int>(starts.size()); }
    int first(int segment) const { return starts[static_cast<std::size_t>(segment)]; }
    int last(int segment) const;
    int segmentOf(int block) const;
    // The file the segment writes its block data to.
    std::string dataPath(int segment, const std::string& pathA) const;
    // The block address and length tables a segment writes to: null for
    // segments 0 and 1 (the model's own), the plan's for later segments.
    std::map<int, long long>* addressTable(int segment);
    std::map<int, long long>* lengthTable(int segment);

    // Creates every temporary file empty, before any pass writes; a file that
    // cannot be made fails its segment at its first block.
    void createTemporaryFiles(AppLogger& logger) const;
    // Appends the temporary files of segments 2 .. upTo - 1 to "b_", in order,
    // and records their blocks in the model's tables under its table lock.
    // False, with the cause in failure, when a file is not wholly appended:
    // that segment and the later ones are not recorded.
    bool publish(BookModel& model, int upTo, std::string& failure);
    // Removes the temporary files of this run.
    void removeTemporaryFiles(AppLogger& logger) const;

private:
    // Block -> value, one entry per block of a segment from 2 on.
    struct Tables {
        std::map<int, long long> addresses;
        std::map<int, long long> lengths;
    };

    std::vector<int> starts;
    int blockCount;
    std::string pathB;
    // Indexed by segment; empty for segments 0 and 1.
    std::vector<Tables> tables;
};
