/*
 * Keeps a book's layout tables (block addresses, data files, paragraph offsets, image sizes) in
 * one binary file and fills the book model from it again. Loading opens the file, checks it as a
 * whole with findDamage and only then copies tables into the model; cacheInfo may do the opening
 * and checking ahead of loadCache or loadTables. Paragraph records stay on disk until
 * loadParagraphs asks for their blocks, so the descriptor and the run table must outlive
 * loadTables. Saving writes the sections in file order through one buffer and the real header
 * last.
 */
#include "core/parse/cache/BookDataCacheService.h"

#include "core/foundation/io/FileUtil.h"
#include "core/foundation/log/LogInstanceProducer.h"
#include "core/foundation/model/Book.h"
#include "core/foundation/model/BookModel.h"
#include "core/foundation/model/Position.h"
#include "core/foundation/text/NumService.h"
#include "core/parse/image/ByteService.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <exception>
#include <iterator>
#include <map>
#include <mutex>
#include <system_error>
#include <utility>

namespace {

// Header fields.
constexpr int TypeOffset = 0;
// The four table fields hold byte positions from the start of the file. A section ends where the
// next one starts, the image section at the end of the file. Bytes 20 to 35 of the header are
// written as zero.
constexpr int BlockTableOffset = 4;
constexpr int DataFileTableOffset = 8;
constexpr int ParagraphTableOffset = 12;
constexpr int ImageTableOffset = 16;
constexpr int VersionOffset = 36;
// A header still zeroed has type 0 and so cannot pass for a complete cache.
constexpr std::uint32_t CompleteCacheType = 1;

// A block record is a 32-bit address and a 32-bit length, a paragraph record a 32-bit key and a
// 32-bit offset in its block, an image record a 16-bit key, width and height.
constexpr std::uint32_t BlockRecordSize = 8;
constexpr std::uint32_t ParagraphRecordSize = 8;
constexpr std::uint32_t ImageRecordSize = 6;
constexpr std::uint32_t MaxNameLength = 0xffff;

// Paragraph keys are block * 100000 + paragraph in 32 bits.
constexpr long long ParagraphKeyBase = Position::ParagraphIndexBase;
// The last key that fits is 4294967295, which is block 42949, paragraph 67295.
constexpr long long MaxParagraphKey = 0xffffffffLL;
// Image keys are block * 1000 + image in 16 bits: blocks 0 to 65 only.
// Widths and heights are 16 bits too.
constexpr long long ImageKeyBase = 1000;
// The last key that fits is 65535, which is block 65, image 535.
constexpr long long MaxImageKey = 0xffff;
constexpr int MaxImageSide = 0xffff;

// Far beyond any real book's cache; a larger file is not read.
constexpr std::uint64_t MaxCacheFileSize = 64ULL * 1024 * 1024;
// Paragraph records checked per read.
constexpr std::uint64_t ParagraphChunkRecords = 8192;

const char* const ClassTag = "BookDataCacheService";
const std::string Dashes(40, '-');

std::uint32_t uint32At(const std::vector<char>& bytes, std::uint64_t offset)
{
    // The cast keeps values from 2 GiB up positive. Nothing is checked here: the caller must know
    // that four bytes follow the offset.
    return static_cast<std::uint32_t>(ByteService::readInt32LittleEndian(bytes.data() + offset));
}

unsigned int uint16At(const std::vector<char>& bytes, std::uint64_t offset)
{
    return static_cast<unsigned int>(ByteService::readInt16LittleEndian(bytes.data() + offset));
}

// Addresses, lengths and offsets are read back as signed 32-bit numbers.
long long int32At(const std::vector<char>& bytes, std::uint64_t offset)
{
    return ByteService::readInt32LittleEndian(bytes.data() + offset);
}

std::string baseName(const std::string& path)
{
    // A path without a slash is its own name; one ending in a slash gives an empty name, which
    // findDataFile refuses.
    const std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string errorText(int error)
{
    return std::generic_category().message(error);
}

bool fileExists(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

} // namespace

BookDataCacheService::BookDataCacheService(Book* book, const std::string& cacheFilePath,
                                           std::vector<std::string> dataFilePaths)
    : model(BookModel::getBookModel(book)),
      logger(LogInstanceProducer::Instance()->create()),
      operation(ClassTag),
      cacheFilePath(cacheFilePath),
      dataFilePaths(std::move(dataFilePaths))
{
    // Both lists share their indexes: dataFileNames[i] is the file name of dataFilePaths[i]. The
    // parameter of the same name has been moved from, hence this-> to reach the member.
    dataFileNames.reserve(this->dataFilePaths.size());
    for (const std::string& path : this->dataFilePaths) {
        dataFileNames.push_back(baseName(path));
    }
}

BookDataCacheService::~BookDataCacheService()
{
    // Saving and loading use separate descriptors: this one belongs to a save, and releaseFile
    // closes the one used for loading.
    if (file >= 0) {
        ::close(file);
    }
    releaseFile();
}

std::string BookDataCacheService::getStrCacheType(CacheType type)
{
    switch (type) {
    case CacheNone:
        return "None";
    case CacheFile:
        return "file";
    case CacheMemory:
        return "Memory";
    }
    return "None_1";
}

// Tells where the tables can come from. For a cache file the result packs two numbers: the low 32
// bits are CacheFile and the high 32 bits the file's version, so a caller has to split it before
// comparing. CacheMemory and CacheNone come back without a version.
long long BookDataCacheService::cacheInfo()
{
    operation = ClassTag;
    // Block addresses in the model mean the tables are there already, so the file is not touched.
    if (!model->getBlockAddressTable()->empty()) {
        return CacheMemory;
    }
    try {
        if (!openFile()) {
            return CacheNone;
        }
    } catch (const std::exception& error) {
        log(std::string("Cache file is null , reason : ") + error.what());
        return CacheNone;
    }
    // The size test must come first, as readHeadCache would otherwise read past the few bytes
    // loaded.
    if (fileSize < HeaderSize || readHeadCache(TypeOffset) != CompleteCacheType) {
        log(fileSize < HeaderSize ? "cache file size < 40" : "cache file None");
        releaseFile();
        return CacheNone;
    }
    const std::uint32_t version = readHeadCache(VersionOffset);
    const bool current = version == static_cast<std::uint32_t>(BookModel::Version);
    // A file of another version is not checked for damage, as its layout may differ; it is still
    // reported as a cache file, and the version in the result tells the caller.
    if (const char* damage = current ? findDamage() : nullptr) {
        log(std::string("cache file damaged : ") + damage);
        releaseFile();
        return CacheNone;
    }
    // A current file stays open, checked, for loadCache, which the caller makes next.
    if (!current) {
        releaseFile();
    }
    // Set after releaseFile, which clears it. While it is set, loadCheckedFile does not run
    // findDamage a second time.
    bytesChecked = current;
    log("cache file success");
    return static_cast<long long>(static_cast<std::uint64_t>(version) << 32 | CacheFile);
}

// Loads everything at once and lets go of the file. A caller that wants paragraphs block by block
// uses loadTables and loadParagraphs instead.
bool BookDataCacheService::loadCache()
{
    const bool loaded = loadTables();
    if (loaded) {
        loadParagraphs(0, model->getBlockCount() - 1);
    }
    releaseFile();
    return loaded;
}

// Fills every table but the paragraphs. After success the file stays open for loadParagraphs, and
// releaseFile has to end the loading; after a failure it is released here.
bool BookDataCacheService::loadTables()
{
    operation = "loadCache";
    bool loaded = false;
    try {
        // Bytes already present come from cacheInfo, which opened the file and logged its
        // presence.
        if (fileBytes.empty()) {
            if (!fileExists(cacheFilePath)) {
                log("Cache file no exist !!");
                return false;
            }
            log("Cache file exist !!");
        }
        // Presence was logged above, so openFile is told not to repeat it.
        loaded = (!fileBytes.empty() || openFile(false)) && loadCheckedFile();
    } catch (const std::exception& error) {
        log(std::string("cache not loaded : ") + error.what());
    }
    if (!loaded) {
        releaseFile();
    }
    return loaded;
}

bool BookDataCacheService::loadCheckedFile()
{
    if (fileSize < HeaderSize) {
        log("cache file size < 40");
        return false;
    }
    // findDamage does more than check: it also builds paragraphRuns, which the code below and
    // readParagraphs need. With bytesChecked set, the runs of the earlier check are still there.
    if (const char* damage = bytesChecked ? nullptr : findDamage()) {
        log(std::string("cache file damaged : ") + damage);
        return false;
    }
    readBlockIndex();
    readBlockIndexFile();
    readImage();
    // The blocks the paragraph table was checked for.
    paragraphsLoaded.assign(paragraphRuns.size() - 1, false);
    return true;
}

void BookDataCacheService::releaseFile()
{
    bytesChecked = false;
    paragraphsLoaded.clear();
    paragraphRuns.clear();
    fileSize = 0;
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    std::vector<char>().swap(fileBytes);
    std::vector<char>().swap(imageBytes);
    if (input >= 0) {
        ::close(input);
        input = -1;
    }
}

bool BookDataCacheService::openFile(bool tellPresence)
{
    // Closes the descriptor and drops the bytes of an earlier opening before they are replaced.
    releaseFile();
    input = ::open(cacheFilePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (input < 0) {
        // Copied at once, because later calls may change errno.
        const int error = errno;
        log(error == ENOENT ? "Cache file no exist !!" : "Cache file is null , reason : " + errorText(error));
        return false;
    }
    if (tellPresence) {
        log("Cache file exist !!");
    }
    struct stat info;
    // Opening a directory for reading can succeed, so the type is checked. Asking the descriptor
    // instead of the path describes the very file that will be read.
    if (::fstat(input, &info) != 0 || !S_ISREG(info.st_mode)) {
        log("Cache file is null , reason : not a regular file");
    } else if (static_cast<std::uint64_t>(info.st_size) > MaxCacheFileSize) {
        log("cache file damaged : too large");
    } else {
        fileSize = static_cast<std::uint64_t>(info.st_size);
        // The size taken above bounds all reads; a file that has shrunk since then gives a short
        // read and is refused.
        if (readSections()) {
            return true;
        }
        log("Cache file is null , reason : short read");
    }
    releaseFile();
    return false;
}

// Loads all but the paragraph table. fileBytes then holds the file from its start to the paragraph
// table, so file offsets index it directly, while imageBytes starts with the first image record
// and is indexed from 0.
bool BookDataCacheService::readSections()
{
    // The paragraph table, most of a large book's file, stays on disk: it is
    // checked through a small buffer and each block's records are read when
    // the block is filled in.
    const auto append = [this](std::vector<char>& bytes, std::uint64_t from, std::uint64_t to) {
        // Appends the file's bytes from one position up to, but not including, another; false when
        // fewer could be read.
        const std::size_t at = bytes.size();
        bytes.resize(at + static_cast<std::size_t>(to - from));
        return FileUtil::readAt(input, bytes.data() + at, bytes.size() - at, from) == bytes.size() - at;
    };
    // Too short for a header: the few bytes are kept and the callers report the size, so this is
    // no read error.
    if (fileSize < HeaderSize) {
        return append(fileBytes, 0, fileSize);
    }
    if (!append(fileBytes, 0, HeaderSize)) {
        return false;
    }
    // Offsets out of order are damage findDamage reports; only the header is kept then.
    const std::uint64_t paragraphs = readHeadCache(ParagraphTableOffset);
    const std::uint64_t images = readHeadCache(ImageTableOffset);
    // The offsets come from the file, so they are tested before a buffer is sized by their
    // differences; unsigned subtraction would turn a wrong order into a huge size.
    if (paragraphs < HeaderSize || images < paragraphs || images > fileSize) {
        return true;
    }
    // The tables go behind the header they were bounded by, not a header
    // read again: the file may change meanwhile.
    return append(fileBytes, HeaderSize, paragraphs) && append(imageBytes, images, fileSize);
}

int BookDataCacheService::findDataFile(const char* name, std::size_t length) const
{
    // Caches written with full paths are accepted by their file name too.
    const char* end = name + length;
    // The reversed search stops at the last slash and base() points just behind it: "a/b/c.dat"
    // leaves "c.dat". Without a slash it yields the start of the name.
    const char* start = std::find(std::make_reverse_iterator(end), std::make_reverse_iterator(name), '/').base();
    const std::size_t nameLength = static_cast<std::size_t>(end - start);
    if (nameLength == 0) {
        return -1;
    }
    for (std::size_t i = 0; i < dataFileNames.size(); ++i) {
        if (dataFileNames[i].size() == nameLength && std::memcmp(dataFileNames[i].data(), start, nameLength) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Returns nullptr for a usable file, else the reason for the log. The order of the checks matters:
// each one reads only what the earlier ones have shown to be there, and the read functions depend
// on all of them having passed.
const char* BookDataCacheService::findDamage()
{
    const std::uint64_t size = fileSize;
    if (size < HeaderSize) {
        return "shorter than its header";
    }
    if (readHeadCache(TypeOffset) != CompleteCacheType) {
        return "incomplete";
    }
    if (readHeadCache(VersionOffset) != static_cast<std::uint32_t>(BookModel::Version)) {
        return "another version";
    }
    const std::uint64_t blocks = readHeadCache(BlockTableOffset);
    const std::uint64_t files = readHeadCache(DataFileTableOffset);
    const std::uint64_t paragraphs = readHeadCache(ParagraphTableOffset);
    const std::uint64_t images = readHeadCache(ImageTableOffset);
    // The block table has to follow the header directly, because other code computes a block's
    // record as HeaderSize + block * BlockRecordSize.
    if (blocks != HeaderSize || files < blocks || paragraphs < files || images < paragraphs || size < images) {
        return "section offsets out of order or past the end";
    }
    // From here on the sections divide into whole records; data-file records vary in length and
    // are walked in checkDataFiles.
    if ((files - blocks) % BlockRecordSize != 0 || (images - paragraphs) % ParagraphRecordSize != 0 ||
        (size - images) % ImageRecordSize != 0) {
        return "partial record";
    }
    const std::uint64_t blockCount = (files - blocks) / BlockRecordSize;
    // A cache made for another division of the book into blocks is refused here.
    if (blockCount != static_cast<std::uint64_t>(model->getBlockCount())) {
        return "block count differs from the book's";
    }
    // Steps over addresses and lengths alike, as both are 4 bytes. Later checks count on lengths
    // that are not negative.
    for (std::uint64_t offset = blocks; offset < files; offset += 4) {
        if (int32At(fileBytes, offset) < 0) {
            return "block address or length beyond 2 GiB";
        }
    }
    if (const char* damage = checkDataFiles(static_cast<std::uint32_t>(blockCount))) {
        return damage;
    }
    if (const char* damage = checkParagraphs(static_cast<std::uint32_t>(blockCount))) {
        return damage;
    }
    // Only the block part of the key is checked; any width and height that fit 16 bits are
    // accepted.
    for (std::uint64_t offset = 0; offset < imageBytes.size(); offset += ImageRecordSize) {
        if (uint16At(imageBytes, offset) / ImageKeyBase >= blockCount) {
            return "image of a block the book does not have";
        }
    }
    return nullptr;
}

// Every block names one of the book's data files, and each file exists and
// holds every block recorded in it.
const char* BookDataCacheService::checkDataFiles(std::uint32_t blockCount) const
{
    const std::uint64_t end = readHeadCache(ParagraphTableOffset);
    std::uint64_t offset = readHeadCache(DataFileTableOffset);
    // For each data file, the end of the block that reaches furthest into it: blocks at 0 with
    // 5000 bytes and at 5000 with 3000 bytes need 8000.
    std::vector<long long> neededSize(dataFilePaths.size(), 0);
    std::uint32_t block = 0;
    while (offset < end) {
        if (end - offset < 2) {
            return "partial data-file record";
        }
        // A record is a 16-bit length and that many name bytes, without a terminator, so the
        // records can only be counted by walking them.
        const unsigned int length = uint16At(fileBytes, offset);
        offset += 2;
        if (length > end - offset) {
            return "data-file name runs past its section";
        }
        const int index = findDataFile(fileBytes.data() + offset, length);
        if (index < 0) {
            return "block in a file that is not one of the book's data files";
        }
        offset += length;
        // Must come before the block's record is read below, which would otherwise lie behind the
        // block table.
        if (block >= blockCount) {
            return "more data-file records than blocks";
        }
        const std::uint64_t record = HeaderSize + static_cast<std::uint64_t>(block) * BlockRecordSize;
        const long long blockLength = int32At(fileBytes, record + 4);
        if (blockLength > 0) {
            // The sum is taken in 64 bits, as address and length may each be close to 2 GiB.
            neededSize[index] = std::max(neededSize[index], int32At(fileBytes, record) + blockLength);
        }
        ++block;
    }
    if (block != blockCount) {
        return "fewer data-file records than blocks";
    }
    for (std::size_t i = 0; i < dataFilePaths.size(); ++i) {
        // No block with data lies in this file, so it may even be missing.
        if (neededSize[i] == 0) {
            continue;
        }
        struct stat info;
        if (::stat(dataFilePaths[i].c_str(), &info) != 0) {
            return "data file missing";
        }
        if (!S_ISREG(info.st_mode) || info.st_size < neededSize[i]) {
            return "data file shorter than its blocks";
        }
    }
    return nullptr;
}

// Every paragraph belongs to a block of the book and starts inside it, and
// the records come in the order they are written: by block, then paragraph.
const char* BookDataCacheService::checkParagraphs(std::uint32_t blockCount)
{
    const std::uint64_t start = readHeadCache(ParagraphTableOffset);
    const std::uint64_t count = (readHeadCache(ImageTableOffset) - start) / ParagraphRecordSize;
    // Records come in order of their keys: each block's are one run, which
    // starts where the first record of a later block is met.
    paragraphRuns.assign(static_cast<std::size_t>(blockCount) + 1, count);
    // The first block whose run has no start yet.
    std::uint64_t nextBlock = 0;
    std::uint64_t previousKey = 0;
    std::vector<char> chunk;
    for (std::uint64_t index = 0; index < count;) {
        const std::uint64_t records = std::min<std::uint64_t>(count - index, ParagraphChunkRecords);
        chunk.resize(static_cast<std::size_t>(records * ParagraphRecordSize));
        if (FileUtil::readAt(input, chunk.data(), chunk.size(), start + index * ParagraphRecordSize) != chunk.size()) {
            return "paragraph table not read";
        }
        for (std::uint64_t offset = 0; offset < chunk.size(); offset += ParagraphRecordSize, ++index) {
            const std::uint64_t key = uint32At(chunk, offset);
            // Keys must rise strictly, so a repeated paragraph is refused too. The first record
            // has no predecessor, and its key may be 0.
            if (index > 0 && key <= previousKey) {
                return "paragraphs out of order";
            }
            previousKey = key;
            const std::uint64_t block = key / ParagraphKeyBase;
            // Guards both the block table and paragraphRuns, which are indexed by this number
            // below.
            if (block >= blockCount) {
                return "paragraph of a block the book does not have";
            }
            const long long blockLength = int32At(fileBytes, HeaderSize + block * BlockRecordSize + 4);
            // An offset equal to the block's length is allowed. Compared unsigned, an offset of 2
            // GiB or more exceeds any length, so readers can take it as a signed number.
            if (uint32At(chunk, offset + 4) > static_cast<std::uint64_t>(blockLength)) {
                return "paragraph outside its block";
            }
            // Blocks skipped over get empty runs. With three blocks, two records for block 0 and
            // one for block 2, the starts become 0, 2, 2 and the preset end 3: block 1 runs from 2
            // to 2.
            for (; nextBlock <= block; ++nextBlock) {
                paragraphRuns[static_cast<std::size_t>(nextBlock)] = index;
            }
        }
    }
    return nullptr;
}

// Reads from the loaded header, not from the file, so at least HeaderSize bytes must be in
// fileBytes.
std::uint32_t BookDataCacheService::readHeadCache(int offset) const
{
    return uint32At(fileBytes, static_cast<std::uint64_t>(offset));
}

// Copies the block table into the model, the record's position giving the block number.
void BookDataCacheService::readBlockIndex()
{
    log(" readBlockIndex blockIndex " + Dashes);
    std::map<int, long long>* addresses = model->getBlockAddressTable();
    std::map<int, long long>* lengths = model->getBlockDataLengthTable();
    const std::uint64_t end = readHeadCache(DataFileTableOffset);
    int block = 0;
    for (std::uint64_t offset = readHeadCache(BlockTableOffset); offset + BlockRecordSize <= end;
         offset += BlockRecordSize, ++block) {
        (*addresses)[block] = int32At(fileBytes, offset);
        (*lengths)[block] = int32At(fileBytes, offset + 4);
    }
}

void BookDataCacheService::readBlockIndexFile()
{
    log("readBlockIndexFile  : " + Dashes);
    std::map<int, std::string>* files = model->getBlockIndexDataFileMap();
    const std::uint64_t end = readHeadCache(ParagraphTableOffset);
    std::uint64_t offset = readHeadCache(DataFileTableOffset);
    for (int block = 0; offset + 2 <= end; ++block) {
        const unsigned int length = uint16At(fileBytes, offset);
        offset += 2;
        if (length > end - offset) {
            return;
        }
        const int index = findDataFile(fileBytes.data() + offset, length);
        if (index >= 0) {
            // The model gets this book's own path, not the name in the file, so a cache stays
            // usable when the folder has moved. An entry the model already has for the block is
            // kept.
            files->emplace(block, dataFilePaths[static_cast<std::size_t>(index)]);
        }
        offset += length;
    }
}

// Fills in the paragraphs of the blocks first to last, both included and cut to the blocks there
// are. Blocks loaded before are skipped, so ranges may overlap. Once the file is released
// paragraphsLoaded is empty, last becomes -1 and nothing happens.
void BookDataCacheService::loadParagraphs(int first, int last)
{
    last = std::min(last, static_cast<int>(paragraphsLoaded.size()) - 1);
    // Held during the file reads as well, so that another thread taking this lock does not see a
    // half-filled block.
    std::lock_guard<std::mutex> lock(model->getTableLock());
    // Each run of blocks not loaded yet in one read.
    for (int block = std::max(first, 0); block <= last;) {
        if (paragraphsLoaded[static_cast<std::size_t>(block)]) {
            ++block;
            continue;
        }
        const int runFirst = block;
        for (; block <= last && !paragraphsLoaded[static_cast<std::size_t>(block)]; ++block) {
            // Marked before the read, so a block whose read fails is not tried again. With blocks
            // 0 to 5 wanted and 2 loaded, the reads cover 0 to 1 and 3 to 5.
            paragraphsLoaded[static_cast<std::size_t>(block)] = true;
        }
        readParagraphs(runFirst, block - 1);
    }
}

// Expects the table lock to be held and the runs of findDamage to be in place.
void BookDataCacheService::readParagraphs(int first, int last)
{
    const std::uint64_t from = paragraphRuns[static_cast<std::size_t>(first)];
    // The element behind the last block exists even for the book's final block: it is the total
    // number of records.
    const std::uint64_t to = paragraphRuns[static_cast<std::size_t>(last) + 1];
    std::vector<char> records(static_cast<std::size_t>((to - from) * ParagraphRecordSize));
    const std::uint64_t table = readHeadCache(ParagraphTableOffset);
    const bool read =
        FileUtil::readAt(input, records.data(), records.size(), table + from * ParagraphRecordSize) == records.size();
    if (!read) {
        log("paragraphs of blocks " + std::to_string(first) + " to " + std::to_string(last) + " not read");
    }
    // The file was checked when it was opened, but may have changed since:
    // a block whose records no longer hold gets none of them.
    for (int block = first; block <= last; ++block) {
        // Creates the block's entry even when the read failed; the block then has an entry without
        // paragraphs.
        ParagraphAddresses& paragraphs = (*model->getAddressTable())[block];
        if (!read) {
            continue;
        }
        const auto base = static_cast<std::uint64_t>(block) * ParagraphKeyBase;
        const long long blockLength =
            int32At(fileBytes, HeaderSize + static_cast<std::uint64_t>(block) * BlockRecordSize + 4);
        // Runs count records from the start of the table, the buffer starts at record from: with
        // from 10, a block whose run starts at 12 begins at byte 16.
        const std::uint64_t begin = (paragraphRuns[static_cast<std::size_t>(block)] - from) * ParagraphRecordSize;
        const std::uint64_t end = (paragraphRuns[static_cast<std::size_t>(block) + 1] - from) * ParagraphRecordSize;
        bool sound = true;
        // The whole block is tested before anything is appended, so a block gets all its
        // paragraphs or none.
        for (std::uint64_t offset = begin; sound && offset < end; offset += ParagraphRecordSize) {
            const std::uint64_t key = uint32At(records, offset);
            const long long address = int32At(records, offset + 4);
            sound = key >= base && key < base + ParagraphKeyBase && address >= 0 && address <= blockLength;
        }
        if (!sound) {
            log("cache file changed since it was checked, in block " + std::to_string(block));
            continue;
        }
        for (std::uint64_t offset = begin; offset < end; offset += ParagraphRecordSize) {
            // Taking off the block's base leaves the paragraph number within the block.
            paragraphs.append(uint32At(records, offset) - base, int32At(records, offset + 4));
        }
    }
}

// Puts the image sizes of the whole book into the model at once. Sizes the model already has are
// kept, as emplace does not overwrite.
void BookDataCacheService::readImage()
{
    PerBlock<std::map<int, ReaderImageSizeHY>>* sizes = model->getBlockIndexImageOriSizeMap();
    for (std::uint64_t offset = 0; offset + ImageRecordSize <= imageBytes.size(); offset += ImageRecordSize) {
        // Key 12003 is image 3 of block 12.
        const unsigned int key = uint16At(imageBytes, offset);
        (*sizes)[static_cast<int>(key / ImageKeyBase)].emplace(
            static_cast<int>(key % ImageKeyBase), ReaderImageSizeHY(static_cast<int>(uint16At(imageBytes, offset + 2)),
                                                                    static_cast<int>(uint16At(imageBytes, offset + 4))));
    }
}

// Writes the model's tables to the cache file. madeParagraphs may hold, by block number, records
// encoded earlier by encodeParagraphs; a null or absent element means that the block is encoded
// during the save.
bool BookDataCacheService::saveToCache(const std::vector<const std::string*>& madeParagraphs)
{
    operation = "saveToCache";
    log("saveToCache start......");
    bool saved = false;
    try {
        saved = writeCacheFile(madeParagraphs);
    } catch (const std::exception& error) {
        // An exception, such as one for lack of memory, ends like any other failure: the
        // descriptor is closed and the partial file removed.
        saved = saveFailed(std::string("cache not saved : ") + error.what());
    }
    writeBuffer.reset();
    // A failed save removes what it wrote, which may itself fail.
    log(saved || fileExists(cacheFilePath) ? "write Cache file exist !!" : "write Cache file no exist !!");
    return saved;
}

// The header goes out zeroed with the sections and gets its real content
// last, so a file cut short anywhere reads as no cache.
bool BookDataCacheService::writeCacheFile(const std::vector<const std::string*>& madeParagraphs)
{
    // A file that stays is truncated below.
    removeFile(cacheFilePath);
    log("cacheFilePath : " + cacheFilePath);
    file = ::open(cacheFilePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (file < 0) {
        // Nothing was opened or written, so there is nothing to discard.
        log("cache file is nullptr ");
        return false;
    }
    writeBuffer.reset(new char[WriteBufferSize]);
    std::memset(header, 0, HeaderSize);
    // The buffer comes uninitialised from new; the part that goes out as the header has to be
    // zero.
    std::memset(writeBuffer.get(), 0, HeaderSize);
    // Counting the header as buffered makes the block table start at HeaderSize, as findDamage
    // requires.
    fillCount = HeaderSize;
    writtenBytes = 0;
    log("write cache data ");
    // Sections follow one another in the buffer, which goes out when full and at the end.
    if (!writeBlockIndex() || !writeBlockIndexFile() || !writeParagraph(madeParagraphs) || !writeImage() || !writeFile()) {
        // Each of these steps has logged its reason and discarded the file before returning false.
        return false;
    }
    log(" totalOffset : " + NumService::longlongToString(static_cast<long long>(writtenBytes)));
    writeHeadCache(TypeOffset, CompleteCacheType);
    writeHeadCache(VersionOffset, static_cast<std::uint32_t>(BookModel::Version));
    // Overwrites the zeroed header in place, now that all section offsets are known and the
    // sections are written.
    if (!FileUtil::writeAt(file, header, HeaderSize, 0)) {
        return saveFailed("cannot write the cache file : " + errorText(errno));
    }
    const int closed = ::close(file);
    // Cleared before the result is looked at, so that discardFile does not close the descriptor a
    // second time. close() can still report an earlier write error, and the file is then not kept.
    file = -1;
    if (closed != 0) {
        return saveFailed("cannot write the cache file : " + errorText(errno));
    }
    log("write cache data finish !!");
    return true;
}

bool BookDataCacheService::writeBlockIndex()
{
    if (!startSection(BlockTableOffset)) {
        return false;
    }
    const std::map<int, long long>* addresses = model->getBlockAddressTable();
    const std::map<int, long long>* lengths = model->getBlockDataLengthTable();
    const int blockCount = model->getBlockCount();
    // With exactly as many addresses as blocks and each block number found below, no address can
    // belong to a block outside the book.
    if (addresses->size() != static_cast<std::size_t>(blockCount)) {
        return saveFailed("block table does not match the book's blocks");
    }
    // Both tables hold the keys 0 .. n-1 in order: a walk finds each next one.
    auto address = addresses->begin();
    auto length = lengths->begin();
    for (int block = 0; block < blockCount; ++block, ++address, ++length) {
        // The search is only needed when the walk is off the expected key. Neither iterator is at
        // its end when the loop advances it, since a missing entry returns first.
        if (address == addresses->end() || address->first != block) {
            address = addresses->find(block);
        }
        if (length == lengths->end() || length->first != block) {
            length = lengths->find(block);
        }
        if (address == addresses->end() || length == lengths->end()) {
            return saveFailed("block " + NumService::intToString(block) + " has no address or length");
        }
        // The reader takes both as signed 32-bit numbers, so greater values would come back
        // negative.
        if (address->second < 0 || address->second > INT_MAX || length->second < 0 || length->second > INT_MAX) {
            return saveFailed("block " + NumService::intToString(block) + " lies beyond 2 GiB");
        }
        if (!checkOver(BlockRecordSize)) {
            return false;
        }
        writeUInt32(static_cast<std::uint32_t>(address->second));
        writeUInt32(static_cast<std::uint32_t>(length->second));
    }
    return true;
}

bool BookDataCacheService::writeBlockIndexFile()
{
    if (!startSection(DataFileTableOffset)) {
        return false;
    }
    const std::map<int, std::string>* files = model->getBlockIndexDataFileMap();
    const int blockCount = model->getBlockCount();
    // As in the block table, the equal count and the lookups together leave no room for foreign
    // blocks.
    if (files->size() != static_cast<std::size_t>(blockCount)) {
        return saveFailed("data-file table does not match the book's blocks");
    }
    auto path = files->begin();
    for (int block = 0; block < blockCount; ++block, ++path) {
        if (path == files->end() || path->first != block) {
            path = files->find(block);
        }
        if (path == files->end()) {
            return saveFailed("block " + NumService::intToString(block) + " has no data file");
        }
        // Blocks lie in the book's own data files, named as this object knows them.
        const auto own = std::find(dataFilePaths.begin(), dataFilePaths.end(), path->second);
        std::string other;
        // A path from another folder is still accepted when its file name is that of one of the
        // book's data files.
        if (own == dataFilePaths.end()) {
            other = baseName(path->second);
        }
        const std::string& name =
            own != dataFilePaths.end() ? dataFileNames[static_cast<std::size_t>(own - dataFilePaths.begin())] : other;
        // The same lookup is used when loading, so a name it does not know would make the finished
        // cache unreadable.
        if (findDataFile(name.data(), name.size()) < 0 || name.size() > MaxNameLength) {
            return saveFailed("block " + NumService::intToString(block) + " is not in a data file of the book : " +
                              path->second);
        }
        if (!checkOver(2)) {
            return false;
        }
        writeUInt16(static_cast<unsigned int>(name.size()));
        if (!checkOver(name.size())) {
            return false;
        }
        writeBytes(name.data(), name.size());
    }
    return true;
}

// Turns a block's paragraphs into the exact bytes of its part of the paragraph table. An empty
// result means success, other text is the reason for the failure. After a failure records may be
// partly filled and must not be used.
std::string BookDataCacheService::encodeParagraphs(int block, const ParagraphAddresses& paragraphs,
                                                   const std::map<int, long long>& lengths, int blockCount,
                                                   std::string& records)
{
    records.clear();
    // A block without paragraphs has no records and is no error, whatever its number.
    if (paragraphs.empty()) {
        return std::string();
    }
    auto length = lengths.find(block);
    if (block < 0 || block >= blockCount || length == lengths.end()) {
        return "paragraphs of a block the book does not have : " + NumService::intToString(block);
    }
    // Tests the last key the block would need, in 64 bits: block 42949 may have 67296 paragraphs,
    // ending at key 4294967295, but not one more. The second condition keeps the keys out of the
    // next block's range.
    if (static_cast<long long>(block) * ParagraphKeyBase + static_cast<long long>(paragraphs.size()) - 1 >
            MaxParagraphKey ||
        static_cast<long long>(paragraphs.size()) > ParagraphKeyBase) {
        return "too many blocks or paragraphs for the cache : block " + NumService::intToString(block);
    }
    records.resize(paragraphs.size() * ParagraphRecordSize);
    char* record = &records[0];
    long long expected = 0;
    for (const auto& [paragraph, offset] : paragraphs) {
        // Paragraphs must be numbered 0, 1, 2 and so on. A gap would pass checkParagraphs
        // unnoticed, so it has to be caught here.
        if (paragraph != expected) {
            return "block " + NumService::intToString(block) + " has no paragraph " +
                   NumService::longlongToString(expected);
        }
        // The same limit as in checkParagraphs, the block's end included.
        if (offset < 0 || offset > length->second) {
            return "paragraph " + NumService::longlongToString(paragraph) + " lies outside block " +
                   NumService::intToString(block);
        }
        ByteService::writeInt32LittleEndian(record, static_cast<std::uint32_t>(block * ParagraphKeyBase + paragraph));
        ByteService::writeInt32LittleEndian(record + 4, static_cast<std::uint32_t>(offset));
        record += ParagraphRecordSize;
        ++expected;
    }
    return std::string();
}

// For encoding a block ahead of the save. A block the address table does not hold counts as
// success with no records; the reason for a failure is dropped.
bool BookDataCacheService::encodeParagraphs(BookModel& model, int block, const std::map<int, long long>& lengths,
                                            std::string& records)
{
    const auto paragraphs = model.getAddressTable()->find(block);
    if (paragraphs == model.getAddressTable()->end()) {
        records.clear();
        return true;
    }
    return encodeParagraphs(block, paragraphs->second, lengths, model.getBlockCount(), records)
        .empty();
}

bool BookDataCacheService::writeParagraph(const std::vector<const std::string*>& madeParagraphs)
{
    if (!startSection(ParagraphTableOffset)) {
        return false;
    }
    log("writeParagraph  : " + Dashes);
    const std::map<int, long long>* lengths = model->getBlockDataLengthTable();
    const int blockCount = model->getBlockCount();
    std::string records;
    // The loader demands rising keys, so this depends on the table being walked in rising block
    // order.
    for (const auto& [block, paragraphs] : *model->getAddressTable()) {
        if (paragraphs.empty()) {
            continue;
        }
        // A negative or too large block number falls through to encodeParagraphs, which refuses it
        // with a reason.
        const std::string* made = block >= 0 && static_cast<std::size_t>(block) < madeParagraphs.size()
                                      ? madeParagraphs[static_cast<std::size_t>(block)]
                                      : nullptr;
        if (made == nullptr) {
            const std::string failure = encodeParagraphs(block, paragraphs, *lengths, blockCount, records);
            if (!failure.empty()) {
                return saveFailed(failure);
            }
            made = &records;
        }
        if (!checkOver(made->size())) {
            return false;
        }
        writeBytes(made->data(), made->size());
    }
    return true;
}

// Sizes whose key would not name their own block and image are left out, and
// so are sizes beyond 16 bits: cut, they would lay the block out differently
// on the next open than on this one. The pass finds them again from the image.
bool BookDataCacheService::writeImage()
{
    if (!startSection(ImageTableOffset)) {
        return false;
    }
    const long long blockCount = model->getBlockCount();
    int leftOut = 0;
    for (const auto& [block, images] : *model->getBlockIndexImageOriSizeMap()) {
        for (const auto& [image, size] : images) {
            // Computed in 64 bits, so that the test against MaxImageKey sees the true value.
            const long long key = static_cast<long long>(block) * ImageKeyBase + image;
            // Image 1000 of block 1 would get key 2000 and be read back as image 0 of block 2.
            if (block < 0 || block >= blockCount || image < 0 || image >= ImageKeyBase || key > MaxImageKey ||
                size.width < 0 || size.width > MaxImageSide || size.height < 0 || size.height > MaxImageSide) {
                // A size that cannot be stored is only counted; unlike a bad paragraph, it does
                // not fail the save.
                ++leftOut;
                continue;
            }
            if (!checkOver(ImageRecordSize)) {
                return false;
            }
            writeUInt16(static_cast<unsigned int>(key));
            writeUInt16(static_cast<unsigned int>(size.width));
            writeUInt16(static_cast<unsigned int>(size.height));
        }
    }
    if (leftOut > 0) {
        log("image sizes left out : " + NumService::intToString(leftOut));
    }
    return true;
}

// Notes in the header where the next section starts; call it right before the section's first
// write.
bool BookDataCacheService::startSection(int headerOffset)
{
    // Bytes already in the file plus bytes still waiting in the buffer. With three blocks the
    // table spans 24 bytes behind the 40-byte header, so the data-file section starts at 64.
    const std::uint64_t offset = writtenBytes + fillCount;
    if (offset > 0xffffffffULL) {
        return saveFailed("cache file larger than 4 GiB");
    }
    writeHeadCache(headerOffset, static_cast<std::uint32_t>(offset));
    return true;
}

// Changes only the header in memory; writeCacheFile puts it into the file at the end.
void BookDataCacheService::writeHeadCache(int offset, std::uint32_t value)
{
    ByteService::writeInt32LittleEndian(header + offset, value);
}

// Does not check for room: checkOver must have been called for these bytes, as with the other
// functions that append to the buffer.
void BookDataCacheService::writeUInt32(std::uint32_t value)
{
    ByteService::writeInt32LittleEndian(writeBuffer.get() + fillCount, value);
    fillCount += 4;
}

void BookDataCacheService::writeUInt16(unsigned int value)
{
    ByteService::writeInt16LittleEndian(writeBuffer.get() + fillCount, static_cast<unsigned short>(value));
    fillCount += 2;
}

void BookDataCacheService::writeCString(const std::string& text)
{
    if (fillCount + text.size() <= WriteBufferSize) {
        std::memcpy(writeBuffer.get() + fillCount, text.data(), text.size());
    }
}

void BookDataCacheService::writeBytes(const char* data, std::size_t length)
{
    std::memcpy(writeBuffer.get() + fillCount, data, length);
    fillCount += static_cast<std::uint32_t>(length);
}

// Ensures room for the next size bytes, which may be at most WriteBufferSize: when they do not fit
// behind what is waiting, the buffer is written out and starts again at 0. False means that this
// write failed and the file is gone.
bool BookDataCacheService::checkOver(std::size_t size)
{
    return fillCount + size <= WriteBufferSize || writeFile();
}

bool BookDataCacheService::writeFile()
{
    // The position is given explicitly, so the chunks follow one another by writtenBytes and not
    // by the descriptor's own offset.
    if (!FileUtil::writeAt(file, writeBuffer.get(), fillCount, writtenBytes)) {
        return saveFailed("cannot write the cache file : " + errorText(errno));
    }
    writtenBytes += fillCount;
    fillCount = 0;
    return true;
}

void BookDataCacheService::discardFile()
{
    if (file >= 0) {
        ::close(file);
        file = -1;
    }
    removeFile(cacheFilePath);
}

// Returns false in every case, so that a failing step can log, clean up and return in one
// statement.
bool BookDataCacheService::saveFailed(const std::string& reason)
{
    log(reason);
    discardFile();
    return false;
}

// Removes the book's data files along with the cache, so all of them have to be made again
// afterwards.
bool BookDataCacheService::removeStaleFiles()
{
    operation = ClassTag;
    bool removed = removeFile(cacheFilePath);
    for (const std::string& path : dataFilePaths) {
        // removeFile stands left of && so that it runs for every path, even after one could not be
        // removed.
        removed = removeFile(path) && removed;
    }
    return removed;
}

bool BookDataCacheService::removeFile(const std::string& path)
{
    if (std::remove(path.c_str()) == 0) {
        return true;
    }
    const int error = errno;
    // A file that is not there counts as removed, which lets a first save or a repeated cleanup
    // succeed.
    if (error == ENOENT) {
        return true;
    }
    log("cannot remove " + path + " : " + errorText(error));
    return false;
}

void BookDataCacheService::log(const std::string& message) const
{
    // The tag is whatever the running public operation stored in operation, so helpers log under
    // their caller's name.
    logger->print(operation, message);
}
