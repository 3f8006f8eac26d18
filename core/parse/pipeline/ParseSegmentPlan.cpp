#include "core/parse/pipeline/ParseSegmentPlan.h"

#include "core/foundation/io/FileUtil.h"
#include "core/foundation/log/AppLogger.h"
#include "core/foundation/model/BookModel.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace {

const char* const Tag = "ParseSegmentPlan";

// Bytes copied at a time when the kernel cannot copy between the files itself.
constexpr std::size_t CopyChunk = 64u << 10;

struct Descriptor {
    explicit Descriptor(int fd) : fd(fd) {}
    ~Descriptor()
    {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    const int fd;
};

// Copies count bytes from in's position to out's; false on any error.
bool copyAll(int in, int out, long long count)
{
    // In the kernel, without passing the bytes through this process.
    while (count > 0) {
        const ssize_t copied = ::copy_file_range(in, nullptr, out, nullptr, static_cast<std::size_t>(count), 0);
        if (copied > 0) {
            count -= copied;
        } else if (copied < 0 && errno == EINTR) {
            continue;
        } else if (copied < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
            break;
        } else {
            return false;
        }
    }
    std::vector<char> buffer(count > 0 ? CopyChunk : 0);
    while (count > 0) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0 || !FileUtil::writeAll(out, buffer.data(), static_cast<std::size_t>(got))) {
            return false;
        }
        count -= got;
    }
    return true;
}

// Appends the whole of from to to. to's size before the append goes to
// before; false unless to grew by exactly from's size.
bool appendFile(const std::string& from, const std::string& to, long long& before, std::string& failure)
{
    failure = "block data of " + from + " could not be appended to " + to;
    const Descriptor in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    // Not O_APPEND, which the kernel's copy refuses: written from the end on.
    const Descriptor out(::open(to.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    struct stat inInfo {};
    struct stat outInfo {};
    if (in.fd < 0 || out.fd < 0 || ::fstat(in.fd, &inInfo) != 0) {
        return false;
    }
    const off_t end = ::lseek(out.fd, 0, SEEK_END);
    if (end < 0) {
        return false;
    }
    before = static_cast<long long>(end);
    const long long expected = static_cast<long long>(inInfo.st_size);
    if (!copyAll(in.fd, out.fd, expected) || ::fstat(out.fd, &outInfo) != 0) {
        return false;
    }
    return static_cast<long long>(outInfo.st_size) == before + expected;
}

} // namespace

ParseSegmentPlan::Division ParseSegmentPlan::divide(const std::vector<std::uint64_t>& blockSizes, int threadLimit)
{
    Division division;
    // As many threads as segments of the least content a thread is worth.
    division.threads = static_cast<int>(chooseStarts(blockSizes, std::min(threadLimit, MaxThreads), MinThreadContent,
                                                     BlockWeight)
                                            .size());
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

std::string ParseSegmentPlan::temporaryPath(const std::string& pathB, int segment)
{
    return pathB + ".part" + std::to_string(segment);
}

bool ParseSegmentPlan::removeLeftovers(const std::string& pathB)
{
    bool removed = true;
    for (int segment = 2; segment < MaxSegments; ++segment) {
        const std::string path = temporaryPath(pathB, segment);
        removed = (std::remove(path.c_str()) == 0 || errno == ENOENT) && removed;
    }
    return removed;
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
    return segment == 0 ? pathA : segment == 1 ? pathB : temporaryPath(pathB, segment);
}

std::map<int, long long>* ParseSegmentPlan::addressTable(int segment)
{
    return segment < 2 ? nullptr : &tables[static_cast<std::size_t>(segment)].addresses;
}

std::map<int, long long>* ParseSegmentPlan::lengthTable(int segment)
{
    return segment < 2 ? nullptr : &tables[static_cast<std::size_t>(segment)].lengths;
}

void ParseSegmentPlan::createTemporaryFiles(AppLogger& logger) const
{
    for (int segment = 2; segment < count(); ++segment) {
        const std::string path = temporaryPath(pathB, segment);
        // Truncated: the encoder's addresses count from the file's start.
        const Descriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        if (file.fd < 0) {
            logger.print(Tag, "cannot create " + path + " : " + std::strerror(errno));
        }
    }
}

bool ParseSegmentPlan::publish(BookModel& model, int upTo, std::string& failure)
{
    for (int segment = 2; segment < std::min(upTo, count()); ++segment) {
        long long before = 0;
        if (!appendFile(temporaryPath(pathB, segment), pathB, before, failure)) {
            return false;
        }
        const Tables& own = tables[static_cast<std::size_t>(segment)];
        std::lock_guard<std::mutex> lock(model.getTableLock());
        for (int block = first(segment); block <= last(segment); ++block) {
            (*model.getBlockAddressTable())[block] = before + own.addresses.at(block);
            (*model.getBlockDataLengthTable())[block] = own.lengths.at(block);
            (*model.getBlockIndexDataFileMap())[block] = pathB;
        }
    }
    return true;
}

void ParseSegmentPlan::removeTemporaryFiles(AppLogger& logger) const
{
    for (int segment = 2; segment < count(); ++segment) {
        const std::string path = temporaryPath(pathB, segment);
        if (std::remove(path.c_str()) != 0 && errno != ENOENT) {
            logger.print(Tag, "cannot remove " + path + " : " + std::strerror(errno));
        }
    }
}
