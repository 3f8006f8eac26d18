#include "core/parse/pipeline/ParseSegmentPlan.h"

#include "core/foundation/io/FileUtil.h"
#include "core/foundation/model/BookModel.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <string>
#include <vector>

ParseSegmentPlan::Division ParseSegmentPlan::divide(const std::vector<std::uint64_t>& blockSizes, int threadLimit,
                                                    int waitingThreads)
{
    Division division;
    // As many threads as segments of the least content a thread is worth.
    const auto threadsWorth = [&blockSizes, threadLimit](std::uint64_t content) {
        return static_cast<int>(
            chooseStarts(blockSizes, std::min(threadLimit, MaxThreads), content, BlockWeight).size());
    };
    division.threadsWhenWaiting = threadsWorth(MinWaitingThreadContent);
    division.threads =
        std::max(threadsWorth(MinThreadContent), std::min(division.threadsWhenWaiting, waitingThreads + 1));
    if (division.threads > 1) {
        division.starts =
            chooseStarts(blockSizes, division.threads * SegmentsPerThread, MinSegmentContent, BlockWeight);
    }
    return division;
}

std::vector<int> ParseSegmentPlan::chooseStarts(const std::vector<std::uint64_t>& blockSizes, int limit,
                                                std::uint64_t minContent, std::uint64_t blockWeight)
{
    const int count = static_cast<int>(blockSizes.size());
    std::uint64_t content = 0;
    // prefix[b]: the weight of blocks 1 .. b - 1, block 0 being parsed before
    // the other threads start.
    std::vector<std::uint64_t> prefix(static_cast<std::size_t>(count) + 1, 0);
    for (int n = 0; n < count; ++n) {
        content += blockSizes[static_cast<std::size_t>(n)];
        prefix[static_cast<std::size_t>(n) + 1] =
            prefix[static_cast<std::size_t>(n)] + (n > 0 ? blockSizes[static_cast<std::size_t>(n)] + blockWeight : 0);
    }
    if (count < 3 || content < minContent || minContent == 0) {
        return {0};
    }
    // Segment 0 keeps block 1 beside block 0, every other segment one block at least.
    const std::uint64_t byContent = std::max<std::uint64_t>(2, content / minContent);
    const int segments = static_cast<int>(
        std::min<std::uint64_t>({static_cast<std::uint64_t>(std::max(limit, 1)), MaxSegments, byContent,
                                 static_cast<std::uint64_t>(count - 1)}));
    const std::uint64_t total = prefix[static_cast<std::size_t>(count)];
    const std::uint64_t k = static_cast<std::uint64_t>(segments);
    std::vector<int> starts{0};
    for (int j = 1; j < segments; ++j) {
        // Segment j starts at the first block whose weight before it reaches
        // j / segments of the whole, or at the block before when that is closer.
        const int lowest = std::max(starts.back() + 1, 2);
        const int highest = count - segments + j;
        const std::uint64_t target = total * static_cast<std::uint64_t>(j);
        int start = lowest;
        while (start < highest && k * prefix[static_cast<std::size_t>(start)] < target) {
            ++start;
        }
        const std::uint64_t reached = k * prefix[static_cast<std::size_t>(start)];
        if (start > lowest && reached >= target &&
            target - k * prefix[static_cast<std::size_t>(start) - 1] < reached - target) {
            --start;
        }
        starts.push_back(start);
    }
    return starts;
}

ParseSegmentPlan::ParseSegmentPlan(std::vector<int> segmentStarts, int blockCount, std::string pathB)
    : starts(std::move(segmentStarts)), blockCount(blockCount), pathB(std::move(pathB))
{
    tables.resize(starts.size());
    for (int segment = 2; segment < count(); ++segment) {
        Tables& own = tables[static_cast<std::size_t>(segment)];
        // The encoder writes through entries, it never adds them.
        for (int block = first(segment); block <= last(segment); ++block) {
            own.addresses.emplace(block, 0);
            own.lengths.emplace(block, 0);
        }
        // A part an earlier run left would stand before this run's blocks.
        ::unlink(partPath(pathB, segment).c_str());
    }
}

std::vector<int> ParseSegmentPlan::takingOrder(const std::vector<std::uint64_t>& blockSizes) const
{
    std::vector<std::uint64_t> weights(starts.size(), 0);
    for (int segment = 1; segment < count(); ++segment) {
        for (int block = first(segment); block <= last(segment); ++block) {
            const std::size_t own = static_cast<std::size_t>(block);
            weights[static_cast<std::size_t>(segment)] += BlockWeight + (own < blockSizes.size() ? blockSizes[own] : 0);
        }
    }
    std::vector<int> order;
    for (int segment = 1; segment < count(); ++segment) {
        order.push_back(segment);
    }
    // Segment 1 first all the same: the later segments' data can only be
    // appended to "b_" once it is done.
    if (order.size() > 2) {
        std::stable_sort(order.begin() + 1, order.end(), [&weights](int a, int b) {
            return weights[static_cast<std::size_t>(a)] > weights[static_cast<std::size_t>(b)];
        });
    }
    return order;
}

ParseSegmentPlan::~ParseSegmentPlan()
{
    for (int segment = 2; segment < count(); ++segment) {
        ::unlink(partPath(pathB, segment).c_str());
    }
    if (out >= 0) {
        ::close(out);
    }
}

int ParseSegmentPlan::last(int segment) const
{
    return segment + 1 < count() ? first(segment + 1) - 1 : blockCount - 1;
}

int ParseSegmentPlan::segmentOf(int block) const
{
    return static_cast<int>(std::upper_bound(starts.begin(), starts.end(), block) - starts.begin()) - 1;
}

std::string ParseSegmentPlan::dataPath(int segment, const std::string& pathA) const
{
    return segment == 0 ? pathA : segment == 1 ? pathB : partPath(pathB, segment);
}

std::string ParseSegmentPlan::partPath(const std::string& pathB, int segment)
{
    return pathB + ".part" + std::to_string(segment);
}

std::map<int, long long>* ParseSegmentPlan::addressTable(int segment)
{
    return segment < 2 ? nullptr : &tables[static_cast<std::size_t>(segment)].addresses;
}

std::map<int, long long>* ParseSegmentPlan::lengthTable(int segment)
{
    return segment < 2 ? nullptr : &tables[static_cast<std::size_t>(segment)].lengths;
}

bool ParseSegmentPlan::append(int segment)
{
    if (writeFailed || segment < 2 || segment >= count()) {
        return false;
    }
    if (out < 0) {
        // Not O_APPEND: the end is found once, and each part must land exactly
        // there. Read too: publish may take a part back.
        out = ::open(pathB.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        const off_t found = out < 0 ? -1 : ::lseek(out, 0, SEEK_END);
        if (found < 0) {
            writeFailed = true;
            return false;
        }
        firstEnd = end = static_cast<long long>(found);
    }
    Tables& own = tables[static_cast<std::size_t>(segment)];
    // Its data read back from "b_", or its part as its pass wrote it.
    const long long size = own.readBack ? static_cast<long long>(own.data.size()) : copyPart(segment);
    struct stat info {};
    if (size < 0 || (own.readBack && !FileUtil::writeAll(out, own.data.data(), own.data.size())) ||
        ::fstat(out, &info) != 0 || static_cast<long long>(info.st_size) != end + size) {
        writeFailed = true;
        return false;
    }
    own.offset = end;
    own.size = size;
    own.written = true;
    end += size;
    std::string().swap(own.data);
    own.readBack = false;
    ::unlink(partPath(pathB, segment).c_str());
    return true;
}

long long ParseSegmentPlan::copyPart(int segment)
{
    const int part = ::open(partPath(pathB, segment).c_str(), O_RDONLY | O_CLOEXEC);
    if (part < 0) {
        const int error = errno;
        // Only a segment whose blocks wrote nothing made no part: a part gone
        // from under its pass is not an empty one.
        const std::map<int, long long>& lengths = tables[static_cast<std::size_t>(segment)].lengths;
        const bool wroteNothing =
            std::all_of(lengths.begin(), lengths.end(), [](const auto& length) { return length.second == 0; });
        return error == ENOENT && wroteNothing ? 0 : -1;
    }
    // In pieces: a part is megabytes of a long book.
    std::vector<char> piece(PieceBytes);
    long long copied = 0;
    for (;;) {
        const std::size_t got =
            FileUtil::readAt(part, piece.data(), piece.size(), static_cast<std::uint64_t>(copied));
        if (got == 0 || !FileUtil::writeAll(out, piece.data(), got)) {
            break;
        }
        copied += static_cast<long long>(got);
    }
    struct stat info {};
    const bool whole = ::fstat(part, &info) == 0 && static_cast<long long>(info.st_size) == copied;
    ::close(part);
    return whole ? copied : -1;
}

bool ParseSegmentPlan::readBack(int segment)
{
    Tables& own = tables[static_cast<std::size_t>(segment)];
    if (!own.written || static_cast<long long>(own.data.size()) == own.size) {
        return true;
    }
    own.data.resize(static_cast<std::size_t>(own.size));
    own.readBack = out >= 0 && FileUtil::readAt(out, own.data.data(), own.data.size(),
                                                static_cast<std::uint64_t>(own.offset)) == own.data.size();
    return own.readBack;
}

bool ParseSegmentPlan::publish(BookModel& model, int upTo, std::string& failure)
{
    upTo = std::min(upTo, count());
    // "b_" keeps exactly segments 2 .. upTo - 1, in whatever order they were
    // appended; when another one was appended too, or a write failed and
    // left the tail unknown, they are written again.
    bool exact = !writeFailed;
    for (int segment = 2; segment < count(); ++segment) {
        exact = exact && !(segment >= upTo && tables[static_cast<std::size_t>(segment)].written);
    }
    if (!exact) {
        for (int segment = 2; segment < upTo; ++segment) {
            if (!readBack(segment)) {
                cut(firstEnd);
                failure = "block data of the later segments could not be read back from " + pathB;
                return false;
            }
        }
        cut(firstEnd);
        for (int segment = 2; segment < count(); ++segment) {
            tables[static_cast<std::size_t>(segment)].written = false;
        }
    }
    for (int segment = 2; segment < upTo; ++segment) {
        if (!tables[static_cast<std::size_t>(segment)].written && !append(segment)) {
            // The file's tail is unknown after a failed write.
            cut(firstEnd);
            failure = "block data of the later segments could not be appended to " + pathB;
            return false;
        }
    }
    for (int segment = 2; segment < upTo; ++segment) {
        const Tables& own = tables[static_cast<std::size_t>(segment)];
        std::lock_guard<std::mutex> lock(model.getTableLock());
        for (int block = first(segment); block <= last(segment); ++block) {
            (*model.getBlockAddressTable())[block] = own.offset + own.addresses.at(block);
            (*model.getBlockDataLengthTable())[block] = own.lengths.at(block);
            (*model.getBlockIndexDataFileMap())[block] = pathB;
            // Its pages, whose ends its pass knew, can be shown now.
            model.getPaginatingBlocks()->erase(block);
        }
    }
    return true;
}

void ParseSegmentPlan::discard()
{
    cut(firstEnd);
}

void ParseSegmentPlan::cut(long long size)
{
    if (out >= 0 && size >= 0 && ::ftruncate(out, static_cast<off_t>(size)) == 0 && ::lseek(out, 0, SEEK_END) >= 0) {
        end = size;
        writeFailed = false;
    }
}
