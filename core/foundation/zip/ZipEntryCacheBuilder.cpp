#include "core/foundation/zip/ZipEntryCacheBuilder.h"

#include "core/foundation/io/FileService.h"
#include "core/foundation/io/InputStream.h"
#include "core/foundation/log/LogInstanceProducer.h"
#include "core/foundation/zip/ZipArchiveFile.h"
#include "core/foundation/zip/ZipEntryCache.h"
#include "core/foundation/zip/ZipHeader.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace {

constexpr std::size_t EndRecordSize = 22;
constexpr std::size_t MaxCommentSize = 65535;
// Most archives end with their end record or a short comment: the last bytes
// are read first, and the longest tail a comment allows only when they do
// not hold the record.
constexpr std::size_t ShortTailSize = 1024;
// Local headers close to one another are read together, up to this many
// bytes: a read costs about as much as copying a few KiB, and the headers of a
// large book's archive lie a few KiB apart.
constexpr std::size_t LocalWindowSize = 32768;
constexpr std::size_t CentralRecordSize = 46;
constexpr std::size_t LocalRecordSize = 30;
// A directory this large would describe about a million entries.
constexpr std::size_t MaxCentralDirectorySize = 64u * 1024u * 1024u;
// A data descriptor without its signature spans 3 words (5 with 64-bit sizes);
// a longer run of words that start no record is no zip data.
constexpr int MaxUnknownWords = 5;

std::uint16_t short16(const unsigned char* bytes)
{
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

std::uint32_t long32(const unsigned char* bytes)
{
    return static_cast<std::uint32_t>(short16(bytes)) | static_cast<std::uint32_t>(short16(bytes + 2)) << 16;
}

bool readAt(ZipArchiveFile& archive, std::size_t offset, std::vector<unsigned char>& bytes)
{
    return archive.readAt(offset, reinterpret_cast<char*>(bytes.data()), bytes.size()) == bytes.size();
}

struct CentralEntry {
    std::string name;
    ZipHeader header;
    std::uint32_t localOffset;
};

// Where in the tail the end record starts, searched from the end: a
// signature whose comment length fits the tail. False when none does.
bool findEndRecord(const std::vector<unsigned char>& tail, std::size_t& end)
{
    end = tail.size() - EndRecordSize;
    while (long32(&tail[end]) != ZipHeader::SignatureEndOfCentralDirectory ||
           end + EndRecordSize + short16(&tail[end + 20]) > tail.size()) {
        if (end == 0) {
            return false;
        }
        --end;
    }
    return true;
}

// Reads the local headers of entries sorted by offset, each window from one
// header up to the last following header that fits in LocalWindowSize bytes.
class LocalHeaderReader {
public:
    LocalHeaderReader(ZipArchiveFile& archive, std::size_t archiveSize, const std::vector<CentralEntry*>& entries)
        : archive(archive), archiveSize(archiveSize), entries(entries)
    {
    }

    // The local header of entries[index], or null when the archive does not hold it.
    const unsigned char* at(std::size_t index)
    {
        const std::size_t offset = entries[index]->localOffset;
        if (offset + LocalRecordSize > archiveSize) {
            return nullptr;
        }
        if (offset < windowStart || offset + LocalRecordSize > windowStart + window.size()) {
            std::size_t reach = offset + LocalRecordSize;
            for (std::size_t next = index + 1; next < entries.size(); ++next) {
                const std::size_t end = std::size_t{entries[next]->localOffset} + LocalRecordSize;
                if (end - offset > LocalWindowSize || end > archiveSize) {
                    break;
                }
                reach = end;
            }
            window.resize(reach - offset);
            windowStart = offset;
            if (!readAt(archive, offset, window)) {
                window.clear();
                return nullptr;
            }
        }
        return window.data() + (offset - windowStart);
    }

private:
    ZipArchiveFile& archive;
    const std::size_t archiveSize;
    const std::vector<CentralEntry*>& entries;
    std::vector<unsigned char> window;
    std::size_t windowStart = 0;
};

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
    // The directory and the local headers are read by positioned reads: a
    // seek and a buffered read per entry would cost a large book's open
    // milliseconds in system calls.
    const std::shared_ptr<ZipArchiveFile> archive = cache.archiveFile();
    if (archive == nullptr || !readCentralDirectory(*archive, archiveSize, cache)) {
        myLogger->print("ZipEntryCacheBuilder", "no usable central directory, scanning entries of " + cache.archivePath());
        scanLocalHeaders(*stream, cache);
    }
    stream->close();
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
    const std::size_t directorySize = long32(&tail[end + 12]);
    const std::size_t directoryOffset = long32(&tail[end + 16]);
    if (directoryOffset + directorySize > tailStart + end || directorySize > MaxCentralDirectorySize) {
        return false;
    }
    std::vector<unsigned char> directory(directorySize);
    if (!readAt(archive, directoryOffset, directory)) {
        return false;
    }

    std::vector<CentralEntry> entries;
    for (std::size_t at = 0; at < directory.size();) {
        const unsigned char* record = &directory[at];
        if (at + CentralRecordSize > directory.size() || long32(record) != ZipHeader::SignatureCentralDirectory) {
            return false;
        }
        const std::size_t nameLength = short16(record + 28);
        const std::size_t next = at + CentralRecordSize + nameLength + short16(record + 30) + short16(record + 32);
        if (next > directory.size()) {
            return false;
        }
        CentralEntry entry;
        entry.name.assign(reinterpret_cast<const char*>(record + CentralRecordSize), nameLength);
        entry.header.signature = ZipHeader::SignatureLocalFile;
        entry.header.flags = short16(record + 8);
        entry.header.compressionMethod = short16(record + 10);
        entry.header.modificationTime = short16(record + 12);
        entry.header.modificationDate = short16(record + 14);
        entry.header.crc32 = long32(record + 16);
        entry.header.compressedSize = long32(record + 20);
        entry.header.uncompressedSize = long32(record + 24);
        entry.header.nameLength = static_cast<std::uint16_t>(nameLength);
        entry.header.applyStoredSizeRule();
        entry.localOffset = long32(record + 42);
        entries.push_back(std::move(entry));
        at = next;
    }

    // Local headers give the data offsets; visiting them in file order keeps
    // the reads moving forward.
    std::vector<CentralEntry*> byOffset;
    byOffset.reserve(entries.size());
    for (CentralEntry& entry : entries) {
        byOffset.push_back(&entry);
    }
    std::stable_sort(byOffset.begin(), byOffset.end(),
                     [](const CentralEntry* a, const CentralEntry* b) { return a->localOffset < b->localOffset; });
    LocalHeaderReader locals(archive, archiveSize, byOffset);
    // End of the data of the entries taken so far: an entry starting before it
    // shares bytes with another, which lets a few bytes of archive stand for
    // any number of entries. The first of them in the directory is kept.
    std::size_t taken = 0;
    for (std::size_t index = 0; index < byOffset.size(); ++index) {
        CentralEntry* entry = byOffset[index];
        if (entry->localOffset < taken) {
            myLogger->print("ZipEntryCacheBuilder", "entry refused, its data overlaps another entry's: " + entry->name);
            entry->localOffset = UINT32_MAX;
            continue;
        }
        const unsigned char* local = locals.at(index);
        if (local == nullptr || long32(local) != ZipHeader::SignatureLocalFile) {
            myLogger->print("ZipEntryCacheBuilder", "entry without a local header: " + entry->name);
            entry->localOffset = UINT32_MAX;
            continue;
        }
        entry->header.version = short16(local + 4);
        entry->header.extraLength = short16(local + 28);
        const std::size_t dataOffset = std::size_t{entry->localOffset} + LocalRecordSize + short16(local + 26) +
                                       entry->header.extraLength;
        entry->header.dataOffset = static_cast<std::uint32_t>(std::min<std::size_t>(dataOffset, UINT32_MAX));
        // An entry past the archive's end is refused below and covers nothing.
        if (dataOffset + entry->header.compressedSize <= archiveSize) {
            taken = std::max(taken, dataOffset + entry->header.compressedSize);
        }
    }
    cache.myEntries.reserve(entries.size());
    for (CentralEntry& entry : entries) {
        if (entry.localOffset != UINT32_MAX) {
            addChecked(cache, std::move(entry.name), entry.header, archiveSize);
        }
    }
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
        addChecked(cache, std::move(name), header, archiveSize);
    }
}

void ZipEntryCacheBuilder::addChecked(ZipEntryCache& cache, std::string name, const ZipHeader& header,
                                      std::size_t archiveSize)
{
    if (!ZipEntryCache::acceptableSizes(header)) {
        myLogger->print("ZipEntryCacheBuilder",
                        "entry refused, size over the limit: " + name + " " + std::to_string(header.uncompressedSize) +
                            " bytes from " + std::to_string(header.compressedSize));
        return;
    }
    const std::size_t dataEnd = std::size_t{header.dataOffset} + header.compressedSize;
    if (dataEnd > archiveSize) {
        myLogger->print("ZipEntryCacheBuilder", "entry refused, data past the end of the archive: " + name);
        return;
    }
    cache.addEntry(std::move(name), header);
}
