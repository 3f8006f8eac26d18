#include "core/foundation/zip/ZipEntryCacheBuilder.h"

#include "core/foundation/io/FileService.h"
#include "core/foundation/io/InputStream.h"
#include "core/foundation/log/LogInstanceProducer.h"
#include "core/foundation/zip/ZipArchiveFile.h"
#include "core/foundation/zip/ZipEntryCache.h"
#include "core/foundation/zip/ZipHeader.h"

#include <algorithm>
#include <climits>
#include <numeric>
#include <vector>

namespace {

constexpr std::size_t EndRecordSize = 22;
constexpr std::size_t MaxCommentSize = 65535;
// Most archives end with their end record or a short comment: the last bytes
// are read first, and the longest tail a comment allows only when they do
// not hold the record.
constexpr std::size_t ShortTailSize = 1024;
constexpr std::size_t CentralRecordSize = 46;
// A directory this large would describe about a million entries.
constexpr std::size_t MaxCentralDirectorySize = 64u * 1024u * 1024u;
// A data descriptor without its signature spans 3 words (5 with 64-bit sizes);
// a longer run of words that start no record is no zip data.
constexpr int MaxUnknownWords = 5;

bool readAt(ZipArchiveFile& archive, std::size_t offset, std::vector<unsigned char>& bytes)
{
    return archive.readAt(offset, reinterpret_cast<char*>(bytes.data()), bytes.size()) == bytes.size();
}

// Where the entry's data ends at the least: right after a local header
// holding the name the directory gives and no extra field.
std::size_t leastDataEnd(std::uint32_t localOffset, const ZipHeader& header)
{
    return std::size_t{localOffset} + ZipHeader::LocalRecordSize + header.nameLength + header.compressedSize;
}

// Where in the tail the end record starts, searched from the end: a
// signature whose comment length fits the tail. False when none does.
bool findEndRecord(const std::vector<unsigned char>& tail, std::size_t& end)
{
    end = tail.size() - EndRecordSize;
    while (ZipHeader::littleLong(&tail[end]) != ZipHeader::SignatureEndOfCentralDirectory ||
           end + EndRecordSize + ZipHeader::littleShort(&tail[end + 20]) > tail.size()) {
        if (end == 0) {
            return false;
        }
        --end;
    }
    return true;
}

} // namespace

ZipEntryCacheBuilder::ZipEntryCacheBuilder()
    : myLogger(LogInstanceProducer::Instance()->create())
{
}

void ZipEntryCacheBuilder::build(ZipEntryCache& cache)
{
    std::unique_ptr<InputStream> stream = FileService(cache.archivePath()).inputStream();
    if (stream == nullptr || !stream->open()) {
        myLogger->print("ZipEntryCacheBuilder", "z open fail ... " + cache.archivePath());
        return;
    }
    const std::size_t archiveSize = stream->sizeOfOpened();
    // Stream offsets are 32-bit signed.
    if (archiveSize > INT_MAX) {
        myLogger->print("ZipEntryCacheBuilder", "archive too large: " + cache.archivePath());
        stream->close();
        return;
    }
    // The directory is read by positioned reads, through the archive file
    // its entries will share.
    const std::shared_ptr<ZipArchiveFile> archive = cache.archiveFile();
    if (archive == nullptr || !readCentralDirectory(*archive, archiveSize, cache)) {
        myLogger->print("ZipEntryCacheBuilder", "no usable central directory, scanning entries of " + cache.archivePath());
        scanLocalHeaders(*stream, cache);
    }
    stream->close();
    cache.finish();
}

bool ZipEntryCacheBuilder::readCentralDirectory(ZipArchiveFile& archive, std::size_t archiveSize,
                                                ZipEntryCache& cache)
{
    if (archiveSize < EndRecordSize) {
        return false;
    }
    // The end record sits in the last 22 bytes plus at most a 64 KiB comment.
    std::vector<unsigned char> tail(std::min(archiveSize, ShortTailSize));
    std::size_t tailStart = archiveSize - tail.size();
    std::size_t end = 0;
    if (!readAt(archive, tailStart, tail)) {
        return false;
    }
    if (!findEndRecord(tail, end)) {
        const std::size_t longTail = std::min(archiveSize, EndRecordSize + MaxCommentSize);
        if (longTail == tail.size()) {
            return false;
        }
        tail.resize(longTail);
        tailStart = archiveSize - tail.size();
        if (!readAt(archive, tailStart, tail) || !findEndRecord(tail, end)) {
            return false;
        }
    }
    const std::size_t directorySize = ZipHeader::littleLong(&tail[end + 12]);
    const std::size_t directoryOffset = ZipHeader::littleLong(&tail[end + 16]);
    if (directoryOffset + directorySize > tailStart + end || directorySize > MaxCentralDirectorySize) {
        return false;
    }
    std::vector<unsigned char> directory(directorySize);
    if (!readAt(archive, directoryOffset, directory)) {
        return false;
    }

    // Entries go straight into the table, in directory order, as many as the
    // end record counts within what the directory can hold: no copies of a
    // growing list, and no list besides the table's own.
    std::vector<ZipEntryCache::Entry>& entries = cache.myEntries;
    cache.myNames.reserve(directory.size());
    entries.reserve(std::min<std::size_t>(ZipHeader::littleShort(&tail[end + 10]), directorySize / CentralRecordSize));
    const auto abandon = [&cache] {
        cache.myEntries.clear();
        cache.myNames.clear();
        return false;
    };
    for (std::size_t at = 0; at < directory.size();) {
        const unsigned char* record = &directory[at];
        if (at + CentralRecordSize > directory.size() ||
            ZipHeader::littleLong(record) != ZipHeader::SignatureCentralDirectory) {
            return abandon();
        }
        const std::size_t nameLength = ZipHeader::littleShort(record + 28);
        const std::size_t next = at + CentralRecordSize + nameLength + ZipHeader::littleShort(record + 30) +
                                 ZipHeader::littleShort(record + 32);
        if (next > directory.size()) {
            return abandon();
        }
        ZipHeader header;
        header.signature = ZipHeader::SignatureLocalFile;
        header.flags = ZipHeader::littleShort(record + 8);
        header.compressionMethod = ZipHeader::littleShort(record + 10);
        header.modificationTime = ZipHeader::littleShort(record + 12);
        header.modificationDate = ZipHeader::littleShort(record + 14);
        header.crc32 = ZipHeader::littleLong(record + 16);
        header.compressedSize = ZipHeader::littleLong(record + 20);
        header.uncompressedSize = ZipHeader::littleLong(record + 24);
        header.applyStoredSizeRule();
        cache.addEntry(std::string_view(reinterpret_cast<const char*>(record + CentralRecordSize), nameLength), header,
                       ZipHeader::littleLong(record + 42), false);
        at = next;
    }

    // Entries whose records claim the same bytes of archive would let a few
    // bytes stand for any number of entries. In file order, an entry starting
    // before the least end of the data taken so far is refused (the first of
    // them in the directory is kept), and each kept entry's data must end by
    // the next kept entry's local header, which is checked when its own local
    // header is read.
    std::vector<std::uint32_t> byOffset(entries.size());
    std::iota(byOffset.begin(), byOffset.end(), 0u);
    const auto earlier = [&entries](std::uint32_t a, std::uint32_t b) {
        return entries[a].localOffset < entries[b].localOffset;
    };
    // Archives mostly list their entries in file order.
    if (!std::is_sorted(byOffset.begin(), byOffset.end(), earlier)) {
        std::stable_sort(byOffset.begin(), byOffset.end(), earlier);
    }
    std::vector<bool> refused(entries.size());
    std::size_t taken = 0;
    ZipEntryCache::Entry* previous = nullptr;
    for (const std::uint32_t index : byOffset) {
        ZipEntryCache::Entry& entry = entries[index];
        if (entry.localOffset < taken) {
            myLogger->print("ZipEntryCacheBuilder",
                            "entry refused, its data overlaps another entry's: " + std::string(cache.nameOf(entry)));
            refused[index] = true;
            continue;
        }
        if (previous != nullptr) {
            previous->dataLimit = entry.localOffset;
        }
        previous = &entry;
        // An entry past the archive's end is refused below and covers nothing.
        const std::size_t leastEnd = leastDataEnd(entry.localOffset, entry.header);
        if (leastEnd <= archiveSize) {
            taken = std::max(taken, leastEnd);
        }
    }
    if (previous != nullptr) {
        previous->dataLimit = static_cast<std::uint32_t>(archiveSize);
    }
    std::size_t kept = 0;
    for (std::size_t index = 0; index < entries.size(); ++index) {
        const ZipEntryCache::Entry& entry = entries[index];
        if (!refused[index] && acceptable(cache.nameOf(entry), entry.header,
                                          leastDataEnd(entry.localOffset, entry.header), archiveSize)) {
            entries[kept++] = entry;
        }
    }
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(kept), entries.end());
    return true;
}

void ZipEntryCacheBuilder::scanLocalHeaders(InputStream& stream, ZipEntryCache& cache)
{
    const std::size_t archiveSize = stream.sizeOfOpened();
    stream.seek(0, true);
    ZipHeader header;
    int unknownWords = 0;
    std::size_t unknownStart = 0;
    while (header.readHeaderFrom(stream)) {
        if (header.signature == ZipHeader::SignatureData) {
            continue;
        }
        if (header.signature != ZipHeader::SignatureLocalFile) {
            if (unknownWords++ == 0) {
                unknownStart = stream.offset() - 4;
            }
            if (unknownWords > MaxUnknownWords) {
                myLogger->print("ZipEntryCacheBuilder",
                                "no zip record at offset " + std::to_string(unknownStart) + ", scan stopped");
                return;
            }
            continue;
        }
        unknownWords = 0;
        std::string name(header.nameLength, '\0');
        if (stream.read(name.data(), name.size()) != name.size()) {
            return;
        }
        const std::size_t dataOffset = stream.offset() + header.extraLength;
        if (!ZipHeader::skipEntry(stream, header)) {
            myLogger->print("ZipEntryCacheBuilder", "cannot find the end of entry " + name + ", scan stopped");
            return;
        }
        header.dataOffset = static_cast<std::uint32_t>(std::min<std::size_t>(dataOffset, UINT32_MAX));
        if (acceptable(name, header, std::size_t{header.dataOffset} + header.compressedSize, archiveSize)) {
            cache.addEntry(name, header, 0, true);
            cache.myEntries.back().dataLimit = static_cast<std::uint32_t>(archiveSize);
        }
    }
}

bool ZipEntryCacheBuilder::acceptable(std::string_view name, const ZipHeader& header, std::size_t dataEnd,
                                      std::size_t archiveSize)
{
    if (!ZipEntryCache::acceptableSizes(header)) {
        myLogger->print("ZipEntryCacheBuilder",
                        "entry refused, size over the limit: " + std::string(name) + " " +
                            std::to_string(header.uncompressedSize) + " bytes from " +
                            std::to_string(header.compressedSize));
        return false;
    }
    if (dataEnd > archiveSize) {
        myLogger->print("ZipEntryCacheBuilder",
                        "entry refused, data past the end of the archive: " + std::string(name));
        return false;
    }
    return true;
}
