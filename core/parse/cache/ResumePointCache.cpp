/*
 * Stores the resume points of a book's content files as nested counted lists: blocks, their
 * points, and the tags open at each point. load() first matches the book's key, then checks each
 * count against the bytes left and each point against its block before handing over the map.
 * save() mirrors that order field by field, so both sides and FormatVersion must change together.
 */
#include "core/parse/cache/ResumePointCache.h"

#include "core/parse/cache/CacheFile.h"
#include "core/parse/cache/CacheReader.h"
#include "core/parse/cache/CacheWriter.h"

#include <cstring>

namespace {

const char Magic[4] = {'L', 'M', 'R', 'P'};
// 3: a chapter written in a character set the tokenizer lacks is read from
// its converted text and notes no points; those noted in its raw bytes go.
// 4: hidden elements are left out, which numbers the paragraphs after them anew.
constexpr std::uint32_t FormatVersion = 4;
const char* const Extension = ".resume";
// Far beyond the points of any real book (one per 16 KB of its text).
constexpr std::uint64_t MaxFileSize = 16ULL * 1024 * 1024;
// The fewest bytes a point and an open tag take in the file.
constexpr std::size_t PointBytes = 8 + 8 + 5 * 4 + 4;
// An open tag is an 8-byte offset and a 4-byte length. These minimums must follow what save()
// writes: one set too high would refuse good files.
constexpr std::size_t TagBytes = 8 + 4;

bool readOffset(CacheReader& in, std::uint64_t& value)
{
    long long read = 0;
    // Offsets are written through a signed cast, so a negative value is refused before it could
    // turn into a huge unsigned one.
    if (!in.i64(read) || read < 0) {
        return false;
    }
    value = static_cast<std::uint64_t>(read);
    return true;
}

bool readPoint(CacheReader& in, ResumePoint& point)
{
    std::uint32_t seen = 0;
    std::uint32_t html = 0;
    std::uint32_t tags = 0;
    if (!readOffset(in, point.offset) || !readOffset(in, point.bodyEnd) || !in.i32(point.paragraph) ||
        !in.i32(point.image) || !in.i32(point.hyperlink) || !in.u32(seen) || !in.u32(html) ||
        !in.count(tags, TagBytes)) {
        return false;
    }
    point.contentSeen = seen != 0;
    point.html = html != 0;
    point.openTags.resize(tags);
    for (auto& [offset, length] : point.openTags) {
        // A tag must end no later than the point: offset 100 with length 20 fits a point at 120
        // but not one at 119. The sum cannot wrap, since readOffset() keeps the offset below 2^63.
        if (!readOffset(in, offset) || !in.u32(length) || offset + length > point.offset) {
            return false;
        }
    }
    // A point lies after the head and after the tags open at it.
    return point.paragraph >= 0 && point.image >= 0 && point.hyperlink >= 0 && point.bodyEnd <= point.offset;
}

} // namespace

ResumePointCache::ResumePointCache(const std::string& cacheFilePath) : path(cacheFilePath + Extension) {}

bool ResumePointCache::load(const std::string& bookPath, std::map<int, Block>& blocks) const
{
    const CacheWriter key = CacheWriter::fileKey(bookPath);
    std::string bytes;
    // The key is tested first, so an unreadable book costs no read of the cache file.
    if (key.bytes.empty() || !CacheFile(path, Magic, FormatVersion, MaxFileSize).read(bytes) ||
        bytes.size() < key.bytes.size() || std::memcmp(bytes.data(), key.bytes.data(), key.bytes.size()) != 0) {
        return false;
    }
    CacheReader in(bytes.data() + key.bytes.size(), bytes.size() - key.bytes.size());
    std::map<int, Block> read;
    std::uint32_t count = 0;
    // The smallest block takes 20 bytes: its number, the length of an empty name, the size and a
    // point count of zero.
    if (!in.count(count, 4 + 4 + 8 + 4)) {
        return false;
    }
    for (std::uint32_t n = 0; n < count; ++n) {
        int block = 0;
        Block entry;
        std::uint32_t points = 0;
        // A repeated block number is refused, since emplace() would silently keep the first entry.
        // The point count is held to 40 bytes a point, so 100 bytes left admit at most 2.
        if (!in.i32(block) || block < 0 || read.count(block) != 0 || !in.text(entry.fileName) ||
            !readOffset(in, entry.size) || !in.count(points, PointBytes)) {
            return false;
        }
        entry.points.resize(points);
        for (ResumePoint& point : entry.points) {
            // A point must lie inside its file, so a block of size 0 can have none.
            if (!readPoint(in, point) || point.offset >= entry.size) {
                return false;
            }
        }
        read.emplace(block, std::move(entry));
    }
    if (!in.atEnd()) {
        return false;
    }
    // The caller's map is replaced only after the whole file has passed; a failure on the way
    // leaves it unchanged.
    blocks = std::move(read);
    return true;
}

bool ResumePointCache::save(const std::string& bookPath, const std::map<int, Block>& blocks) const
{
    CacheWriter body = CacheWriter::fileKey(bookPath);
    const CacheFile file(path, Magic, FormatVersion, MaxFileSize);
    if (body.bytes.empty()) {
        file.remove();
        return false;
    }
    body.count(blocks.size());
    // The map runs in ascending block order, so equal maps give equal bytes after the key.
    for (const auto& [block, entry] : blocks) {
        body.i32(block);
        body.text(entry.fileName);
        body.i64(static_cast<long long>(entry.size));
        body.count(entry.points.size());
        for (const ResumePoint& point : entry.points) {
            body.i64(static_cast<long long>(point.offset));
            body.i64(static_cast<long long>(point.bodyEnd));
            body.i32(point.paragraph);
            body.i32(point.image);
            body.i32(point.hyperlink);
            // Each flag takes a full four bytes, which PointBytes counts; on reading, a value
            // other than zero is true.
            body.u32(point.contentSeen ? 1 : 0);
            body.u32(point.html ? 1 : 0);
            body.count(point.openTags.size());
            for (const auto& [offset, length] : point.openTags) {
                body.i64(static_cast<long long>(offset));
                body.u32(length);
            }
        }
    }
    return file.write(body.bytes);
}
