/*
 * Builds entry tables and answers lookups by name. init records the archive's file facts and lets
 * the builder fill the table; addEntry collects entries in any order, and finish sorts them and
 * creates the states, which lookups depend on. After that an entry changes once at most: the first
 * getZipEntryHeader for it reads its local header and settles its state as Located or Refused.
 * Separate locks guard the registry, the opening of the archive and the settling of an entry.
 */
#include "core/foundation/zip/ZipEntryCache.h"

#include "core/foundation/io/FileService.h"
#include "core/foundation/log/LogInstanceProducer.h"
#include "core/foundation/zip/ZipArchiveFile.h"
#include "core/foundation/zip/ZipEntryCacheBuilder.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace {

// Books are opened, imported and closed from several threads at once.
struct Registry {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<const ZipEntryCache>> tables;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

} // namespace

ZipEntryCache::ZipEntryCache(std::string archivePath)
    : myArchivePath(std::move(archivePath))
{
}

std::shared_ptr<const ZipEntryCache> ZipEntryCache::getZipEntryCache(const std::string& archivePath)
{
    if (std::shared_ptr<const ZipEntryCache> found = findZipEntryCache(archivePath)) {
        return found;
    }
    Registry& tables = registry();
    // Built outside the lock: reading an archive must not hold up other books.
    auto table = std::make_shared<ZipEntryCache>(archivePath);
    table->init();
    std::lock_guard<std::mutex> lock(tables.mutex);
    // Two threads may build the same table at once. emplace keeps the one registered first, and
    // the later thread gets that one back while its own is dropped.
    return tables.tables.emplace(archivePath, std::move(table)).first->second;
}

std::shared_ptr<const ZipEntryCache> ZipEntryCache::findZipEntryCache(const std::string& archivePath)
{
    Registry& tables = registry();
    std::lock_guard<std::mutex> lock(tables.mutex);
    const auto found = tables.tables.find(archivePath);
    return found == tables.tables.end() ? nullptr : found->second;
}

void ZipEntryCache::init()
{
    const FileService archive(myArchivePath);
    myArchiveInfo.exists = archive.exists();
    myArchiveInfo.isDirectory = archive.isDirectory();
    myArchiveInfo.size = archive.size();
    myArchiveInfo.lastModified = archive.lastModified();
    ZipEntryCacheBuilder().build(*this);
}

std::shared_ptr<ZipArchiveFile> ZipEntryCache::archiveFile() const
{
    std::lock_guard<std::mutex> lock(myArchiveMutex);
    std::shared_ptr<ZipArchiveFile> archive = myArchiveFile.lock();
    if (!archive) {
        // Opened under the lock, so threads asking together share one file. The weak pointer does
        // not keep it open, and a failed open leaves it empty, so the next call tries again.
        archive = ZipArchiveFile::open(myArchivePath);
        myArchiveFile = archive;
    }
    return archive;
}

void ZipEntryCache::deleteZipEntryCache(const std::string& archivePath)
{
    Registry& tables = registry();
    std::lock_guard<std::mutex> lock(tables.mutex);
    tables.tables.erase(archivePath);
}

std::string_view ZipEntryCache::nameOf(const Entry& entry) const
{
    // The view points into myNames, so it can be relied on only until the next addEntry, which may
    // move the string.
    return std::string_view(myNames).substr(entry.nameStart, entry.header.nameLength);
}

const ZipEntryCache::Entry* ZipEntryCache::find(const std::string& entryName) const
{
    const auto before = [this](const Entry& entry, std::string_view name) { return nameOf(entry) < name; };
    // Binary search works because finish sorted the entries by the same byte order.
    const auto found = std::lower_bound(myEntries.begin(), myEntries.end(), std::string_view(entryName), before);
    return found != myEntries.end() && nameOf(*found) == entryName ? &*found : nullptr;
}

const ZipHeader* ZipEntryCache::getDirectoryHeader(const std::string& entryName) const
{
    const Entry* entry = find(entryName);
    return entry != nullptr ? &entry->header : nullptr;
}

const ZipHeader* ZipEntryCache::getZipEntryHeader(const std::string& entryName) const
{
    const Entry* entry = find(entryName);
    if (entry == nullptr) {
        return nullptr;
    }
    std::atomic<std::uint8_t>& state = myStates[static_cast<std::size_t>(entry - myEntries.data())];
    // Pairs with the release store below: a thread that sees Located also sees the header fields
    // written before it.
    std::uint8_t now = state.load(std::memory_order_acquire);
    if (now == Unread) {
        // Read outside the lock: threads opening other entries of a cold
        // archive do not wait for this read.
        LocalFields local;
        const bool usable = locate(*entry, local);
        std::lock_guard<std::mutex> lock(myLocateMutex);
        now = state.load(std::memory_order_relaxed);
        // Several threads may have read the same local header. Only the first to get here writes,
        // since others may already be using the header without a lock.
        if (now == Unread) {
            now = usable ? Located : Refused;
            entry->header.version = local.version;
            entry->header.extraLength = local.extraLength;
            entry->header.dataOffset = local.dataOffset;
            state.store(now, std::memory_order_release);
        }
    }
    return now == Located ? &entry->header : nullptr;
}

bool ZipEntryCache::locate(const Entry& entry, LocalFields& fields) const
{
    const std::string name(nameOf(entry));
    const std::shared_ptr<ZipArchiveFile> archive = archiveFile();
    unsigned char local[ZipHeader::LocalRecordSize];
    if (archive == nullptr ||
        archive->readAt(entry.localOffset, reinterpret_cast<char*>(local), sizeof local) != sizeof local ||
        ZipHeader::littleLong(local) != ZipHeader::SignatureLocalFile) {
        LogInstanceProducer::Instance()->create()->print("ZipEntryCache", "entry without a local header: " + name);
        return false;
    }
    // The local header's own name and extra lengths count, as they can differ from the
    // directory's. With a 30-byte record at 1000, name 8 and extra 4, data starts at 1042. The sum
    // is 64-bit, so large offsets cannot wrap past the check below.
    const std::uint64_t dataOffset = std::uint64_t{entry.localOffset} + ZipHeader::LocalRecordSize +
                                     ZipHeader::littleShort(local + 26) + ZipHeader::littleShort(local + 28);
    if (dataOffset + entry.header.compressedSize > entry.dataLimit) {
        LogInstanceProducer::Instance()->create()->print(
            "ZipEntryCache", entry.dataLimit == myArchiveInfo.size
                                 ? "entry refused, data past the end of the archive: " + name
                                 : "entry refused, its data overlaps another entry's: " + name);
        return false;
    }
    fields.version = ZipHeader::littleShort(local + 4);
    fields.extraLength = ZipHeader::littleShort(local + 28);
    // Fits in 32 bits, as the check above kept it within dataLimit.
    fields.dataOffset = static_cast<std::uint32_t>(dataOffset);
    return true;
}

void ZipEntryCache::collectFileNames(std::vector<std::string>& names) const
{
    names.reserve(names.size() + myEntries.size());
    for (const Entry& entry : myEntries) {
        names.emplace_back(nameOf(entry));
    }
}

bool ZipEntryCache::acceptableSizes(const ZipHeader& header)
{
    if (header.uncompressedSize > MaxEntrySize) {
        return false;
    }
    // For deflate, 10 compressed bytes may declare up to 11000 unpacked, and 11001 is refused. The
    // product is taken in 64 bits, so it cannot wrap. Other methods pass on the size cap alone.
    return header.compressionMethod != ZipHeader::MethodDeflated ||
           header.uncompressedSize <= std::uint64_t{header.compressedSize} * MaxCompressionRatio;
}

void ZipEntryCache::addEntry(std::string_view name, const ZipHeader& header, std::uint32_t localOffset, bool located)
{
    Entry entry;
    // Taken before the append, this is where the name will begin.
    entry.nameStart = static_cast<std::uint32_t>(myNames.size());
    entry.localOffset = localOffset;
    entry.located = located;
    entry.header = header;
    entry.header.nameLength = static_cast<std::uint16_t>(name.size());
    myNames.append(name);
    myEntries.push_back(entry);
}

void ZipEntryCache::finish()
{
    // Names are stored in the order added: among equal names the first added
    // sorts first, without the buffer of a stable sort.
    std::sort(myEntries.begin(), myEntries.end(), [this](const Entry& a, const Entry& b) {
        const int order = nameOf(a).compare(nameOf(b));
        return order != 0 ? order < 0 : a.nameStart < b.nameStart;
    });
    // unique keeps the first of each run, so with equal names stored at 0 and 40 the one at 0
    // stays.
    myEntries.erase(std::unique(myEntries.begin(), myEntries.end(),
                                [this](const Entry& a, const Entry& b) { return nameOf(a) == nameOf(b); }),
                    myEntries.end());
    myEntries.shrink_to_fit();
    // Made after the duplicates are gone, as a state is found by its entry's index in myEntries;
    // the vector must not be reordered later.
    myStates = std::make_unique<std::atomic<std::uint8_t>[]>(myEntries.size());
    for (std::size_t i = 0; i < myEntries.size(); ++i) {
        myStates[i].store(myEntries[i].located ? Located : Unread, std::memory_order_relaxed);
    }
}
