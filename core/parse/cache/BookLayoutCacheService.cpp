/*
 * Saves a book's finished page layout in one keyed binary file and loads it back block by block.
 * makeKey packs the inputs of the layout into bytes, and check compares them with the file's and
 * leaves the open descriptor, part offsets and checksums that fill works from. fill stages the
 * wanted blocks, then moves them into the model under the table lock; rebuildPasses and
 * recordForward turn the returned records into anchor maps and image lists. For a save,
 * encodeBlock or save itself turns a block into its part. The write and read helpers come in pairs
 * that must agree field by field.
 */
#include "core/parse/cache/BookLayoutCacheService.h"

#include "core/foundation/css/TextStyle.h"
#include "core/foundation/io/FileUtil.h"
#include "core/foundation/log/LogInstanceProducer.h"
#include "core/foundation/model/Book.h"
#include "core/foundation/model/BookModel.h"
#include "core/parse/host/LocalService.h"
#include "core/parse/cache/CacheReader.h"
#include "core/parse/cache/CacheWriter.h"
#include "core/parse/host/ReadAreaConfig.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace {

const char* const Tag = "BookLayoutCacheService";
// Four bytes without a closing zero, so it is compared and written by sizeof, never as a C string.
// The header's numbers follow at offsets 4, 8, 12 and 16.
const char Magic[4] = {'L', 'M', 'L', 'Y'};
const char* const Extension = ".layout";
// A save writes its parts in pieces of about this size.
constexpr std::size_t WritePiece = 16 * 1024;

// Characters whose widths tell one reading font from another.
const char* const ProbeCharacters[] = {"a", "m", "W", "i", "0", ".", " ", "\xD0\x96"};

// The temporary file a save writes, closed when it goes.
class LayoutFile {
public:
    // O_TRUNC empties a temporary file left by a save that did not finish, so no old bytes can
    // stand behind the new ones. A failed open leaves fd negative, which opened() reports.
    explicit LayoutFile(const std::string& path)
        : fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666))
    {
    }
    ~LayoutFile() { close(); }
    LayoutFile(const LayoutFile&) = delete;
    LayoutFile& operator=(const LayoutFile&) = delete;

    bool opened() const { return fd >= 0; }
    // Writes at a given place instead of the file's current position. That lets save put the parts
    // out first and the header, at offset 0, last.
    bool write(const std::string& bytes, std::uint64_t offset)
    {
        return FileUtil::writeAt(fd, bytes.data(), bytes.size(), offset);
    }
    // May be called more than once: fd is cleared before the system call, so the destructor cannot
    // close a descriptor number that has since been given to another file. True when nothing was
    // open. save needs the result, because a write error may be reported only here.
    bool close()
    {
        const int open = fd;
        fd = -1;
        return open < 0 || ::close(open) == 0;
    }

private:
    int fd;
};

// The order of the fields here is the format: readStyle takes them back in the same order, with
// nothing in the file to name them. A field added, dropped or moved needs the same change there
// and a new FormatVersion, or check would accept files written in the old order.
void writeStyle(CacheWriter& out, const TextStyle& style)
{
    out.count(style.unitStyles.size());
    for (const auto& [key, unit] : style.unitStyles) {
        out.i32(key);
        out.f64(unit.value);
        out.i32(unit.unit);
    }
    for (const std::string* text : {&style.color, &style.backgrondColor, &style.backgroundImage,
                                    &style.borderLeftColor, &style.borderTopColor, &style.borderRightColor,
                                    &style.borderBottomColor}) {
        out.text(*text);
    }
    for (int value : {style.textAlignment, style.verticalAlign, style.textDecoration, style.fontStyle,
                      style.fontWeight, style.listStyleType, style.listItemNumber, style.colspan, style.rowspan,
                      style.borderLeftStyle, style.borderTopStyle, style.borderRightStyle,
                      style.borderBottomStyle}) {
        out.i32(value);
    }
}

// Each reader below checks what it reads. Keys of a map come in ascending
// order, as the writer iterates the map.

bool readStyle(CacheReader& in, TextStyle& style)
{
    std::uint32_t units = 0;
    // 16 is the size of one entry: 4 bytes of key, 8 of value and 4 of unit.
    if (!in.count(units, 16)) {
        return false;
    }
    // One below the first valid key, so the single test key <= previous refuses a key under the
    // range as well as a repeated or descending one, while FirstStyle itself passes.
    int previous = TextStyle::FirstStyle - 1;
    for (std::uint32_t i = 0; i < units; ++i) {
        int key = 0;
        double value = 0;
        int unit = 0;
        if (!in.i32(key) || !in.f64(value) || !in.i32(unit) || key <= previous || key > TextStyle::LastStyle ||
            unit < TextStyle::UNDEFINED || unit > TextStyle::CH) {
            return false;
        }
        previous = key;
        style.unitStyles.emplace(static_cast<TextStyle::Style>(key),
                                 TextStyle::Unit(value, static_cast<TextStyle::SizeUnit>(unit)));
    }
    // Pointers to members let one loop fill the fields; the list must keep the order of the one in
    // writeStyle.
    for (std::string TextStyle::*text : {&TextStyle::color, &TextStyle::backgrondColor, &TextStyle::backgroundImage,
                                         &TextStyle::borderLeftColor, &TextStyle::borderTopColor,
                                         &TextStyle::borderRightColor, &TextStyle::borderBottomColor}) {
        if (!in.text(style.*text)) {
            return false;
        }
    }
    for (int TextStyle::*field : {&TextStyle::textAlignment, &TextStyle::verticalAlign, &TextStyle::textDecoration,
                                  &TextStyle::fontStyle, &TextStyle::fontWeight, &TextStyle::listStyleType,
                                  &TextStyle::listItemNumber, &TextStyle::colspan, &TextStyle::rowspan,
                                  &TextStyle::borderLeftStyle, &TextStyle::borderTopStyle,
                                  &TextStyle::borderRightStyle, &TextStyle::borderBottomStyle}) {
        if (!in.i32(style.*field)) {
            return false;
        }
    }
    return true;
}

void writeSizes(CacheWriter& out, const std::map<int, ReaderImageSizeHY>& sizes)
{
    out.count(sizes.size());
    for (const auto& [image, size] : sizes) {
        out.i32(image);
        out.i32(size.width);
        out.i32(size.height);
    }
}

bool readSizes(CacheReader& in, std::map<int, ReaderImageSizeHY>& sizes)
{
    std::uint32_t count = 0;
    // 12 is the size of one entry: image number, width and height at 4 bytes each.
    if (!in.count(count, 12)) {
        return false;
    }
    // Wider than int, so that it can lie below every int: a first key of INT_MIN is still
    // accepted, and the subtraction does not overflow.
    long long previous = static_cast<long long>(INT_MIN) - 1;
    for (std::uint32_t i = 0; i < count; ++i) {
        int image = 0;
        ReaderImageSizeHY size;
        if (!in.i32(image) || !in.i32(size.width) || !in.i32(size.height) || image <= previous) {
            return false;
        }
        previous = image;
        // The keys were just checked to ascend, so each one belongs at the end and the hint spares
        // the search.
        sizes.emplace_hint(sizes.end(), image, size);
    }
    return true;
}

void writeTexts(CacheWriter& out, const std::map<int, std::string>& texts)
{
    out.count(texts.size());
    for (const auto& [number, text] : texts) {
        out.i32(number);
        out.text(text);
    }
}

bool readTexts(CacheReader& in, std::map<int, std::string>& texts)
{
    std::uint32_t count = 0;
    if (!in.count(count, 8)) {
        return false;
    }
    long long previous = static_cast<long long>(INT_MIN) - 1;
    for (std::uint32_t i = 0; i < count; ++i) {
        int number = 0;
        if (!in.i32(number) || number <= previous) {
            return false;
        }
        previous = number;
        // The text is read straight into the map's new entry. A failed read leaves that entry
        // behind, which does no harm because the map belongs to a staged block that is dropped as
        // a whole.
        if (!in.text(texts.emplace_hint(texts.end(), number, std::string())->second)) {
            return false;
        }
    }
    return true;
}

// One block's part of the file, checked before anything reaches the model.
struct StagedBlock {
    // Page number and where the page starts. The count entry is among them, with the page count in
    // its position's block index, just as the model's page map holds it.
    std::vector<std::pair<int, Position>> pages;
    TextStyle style;
    std::map<int, std::string> links;
    std::map<int, std::string> imagePaths;
    std::map<int, ReaderImageSizeHY> originalSizes;
    std::map<int, ReaderImageSizeHY> displaySizes;
    BookLayoutCacheService::BlockRecords records;
};

// Reads and checks one block's part.
bool readBlock(CacheReader& in, int block, StagedBlock& staged)
{
    std::uint32_t pages = 0;
    // 16 is the size of one entry: page, owner, paragraph and element at 4 bytes each.
    if (!in.count(pages, 16)) {
        return false;
    }
    staged.pages.reserve(pages);
    int previous = -1;
    // The pages a block lists are 0, 1, ... in order, and its count entry
    // (last, when there is one) counts exactly them: a file whose counts
    // disagree with its pages would leave the reader's page unfound.
    int listed = 0;
    // Stays -1 when no count entry is met, which is not the same as a count entry of 0: both go
    // with an empty list of pages, but only the first means that the entry is missing.
    int recorded = -1;
    for (std::uint32_t i = 0; i < pages; ++i) {
        int page = 0;
        int owner = 0;
        int paragraph = 0;
        int element = 0;
        if (!in.i32(page) || !in.i32(owner) || !in.i32(paragraph) || !in.i32(element) || page <= previous) {
            return false;
        }
        // The count entry carries the count as its block; a page starts in its own block.
        const bool countEntry = page == BookModel::BlockTotalPageCount;
        // For block 4 with three pages the entries are pages 0, 1 and 2, each with owner 4, then
        // BlockTotalPageCount with owner 3 and zeros. listed and recorded both end at 3 and the
        // part is accepted; with an owner of 2 in the last entry it would be refused below.
        if (countEntry ? owner < 0 || paragraph != 0 || element != 0
                       : owner != block || paragraph < 0 || element < 0 || page != listed) {
            return false;
        }
        if (countEntry) {
            recorded = owner;
        } else {
            ++listed;
        }
        staged.pages.emplace_back(page, Position(owner, paragraph, element));
        previous = page;
    }
    // Without a count entry a block may list no page.
    if (recorded < 0 ? listed != 0 : recorded != listed) {
        return false;
    }
    // The same order as in writeBlock. The two text tables have the same shape, as do the two size
    // tables, so swapping a pair here would go unnoticed and put the data into the wrong table.
    if (!readStyle(in, staged.style) || !readTexts(in, staged.links) || !readTexts(in, staged.imagePaths) ||
        !readSizes(in, staged.originalSizes) || !readSizes(in, staged.displaySizes)) {
        return false;
    }
    BookLayoutCacheService::BlockRecords& records = staged.records;
    std::uint32_t anchors = 0;
    if (!in.count(anchors, 8)) {
        return false;
    }
    records.anchors.reserve(anchors);
    for (std::uint32_t i = 0; i < anchors; ++i) {
        std::string address;
        int page = 0;
        if (!in.text(address) || !in.i32(page) || page < 0) {
            return false;
        }
        records.anchors.emplace_back(std::move(address), page);
    }
    std::uint32_t images = 0;
    if (!in.count(images, 16)) {
        return false;
    }
    records.images.reserve(images);
    for (std::uint32_t i = 0; i < images; ++i) {
        long long key = 0;
        long long position = 0;
        if (!in.i64(key) || !in.i64(position)) {
            return false;
        }
        records.images.emplace_back(key, position);
    }
    // Bytes left over mean that the part was not what the reads took it for, so a part must be
    // used up exactly.
    return in.text(records.readProblem) && in.atEnd();
}

// A pass's anchor records: a later block's record of an address replaces an
// earlier one's, in the one handle the address has.
void recordAnchors(BookModel::AddressMap& map, int block, const BookLayoutCacheService::BlockRecords& records)
{
    for (const auto& [address, page] : records.anchors) {
        // An existing handle is changed in place and not replaced, so whoever shares it sees the
        // new page. The order of the calls decides who wins: a forward pass leaves an address with
        // its highest block, a backward pass with its lowest.
        std::shared_ptr<PageIndexHandle>& handle = map[address];
        if (!handle) {
            handle = std::make_shared<PageIndexHandle>();
        }
        handle->blockIndex = block;
        handle->pageIndex = page;
    }
}

// The two vectors run in parallel: entry i of one belongs to entry i of the other, so both must
// grow together.
void listImages(std::vector<long long>& keys, std::vector<long long>& positions,
                const BookLayoutCacheService::BlockRecords& records)
{
    for (const auto& [key, position] : records.images) {
        keys.push_back(key);
        positions.push_back(position);
    }
}

// The caller holds the table lock.
void recordForwardBlocks(BookModel& model, int first, int last,
                         const std::vector<BookLayoutCacheService::BlockRecords>& records)
{
    // Both ends are clipped to the records there are. With no records last becomes -1 and the loop
    // does not run.
    last = std::min(last, static_cast<int>(records.size()) - 1);
    for (int block = std::max(first, 0); block <= last; ++block) {
        const BookLayoutCacheService::BlockRecords& own = records[static_cast<std::size_t>(block)];
        recordAnchors(*model.getAddressPageIndexMap(), block, own);
        listImages(*model.getImageBlockIndexVector(), *model.getImageBlockIndexPositionVector(), own);
    }
}

// Appends the block's layout to body; false when the block has no pages. A
// block whose body was not read has the default style. The caller holds the
// table lock.
bool writeBlock(CacheWriter& body, BookModel* model, int block, const BookLayoutCacheService::BlockRecords& own)
{
    const auto pages = model->getBlockPageIndexMap()->find(block);
    const auto style = model->getPageStyleMap()->find(block);
    // Looked up with find, so that asking does not add empty entries to the model. This test comes
    // before the first write to body, which is why a false result leaves body as it was.
    if (pages == model->getBlockPageIndexMap()->end() || style == model->getPageStyleMap()->end()) {
        return false;
    }
    body.count(pages->second.size());
    // The model keeps the count entry in the same map as the pages, so it is written like them and
    // is included in the count above.
    for (const auto& [page, start] : pages->second) {
        body.i32(page);
        body.i32(start.getBlockIndex());
        body.i32(start.getParagraphIndex());
        body.i32(start.getElementIndex());
    }
    static const TextStyle unread;
    writeStyle(body, style->second ? *style->second : unread);
    // A table without the block writes it as empty.
    static const std::map<int, std::string> noTexts;
    // Static, like noTexts, because the lambdas below return references that must still be good
    // after they return.
    static const std::map<int, ReaderImageSizeHY> noSizes;
    const auto texts = [block](const PerBlock<std::map<int, std::string>>& table) -> decltype(noTexts)& {
        const auto found = table.find(block);
        return found == table.end() ? noTexts : found->second;
    };
    const auto sizes = [block](const PerBlock<std::map<int, ReaderImageSizeHY>>& table) -> decltype(noSizes)& {
        const auto found = table.find(block);
        return found == table.end() ? noSizes : found->second;
    };
    writeTexts(body, texts(*model->getHyperlinkIdAddressMap()));
    writeTexts(body, texts(*model->getBlockIndexImagePathMap()));
    writeSizes(body, sizes(*model->getBlockIndexImageOriSizeMap()));
    writeSizes(body, sizes(*model->getBlockIndexImageThumbnailSizeMap()));
    body.count(own.anchors.size());
    for (const auto& [address, page] : own.anchors) {
        body.text(address);
        body.i32(page);
    }
    body.count(own.images.size());
    for (const auto& [imageKey, position] : own.images) {
        body.i64(imageKey);
        body.i64(position);
    }
    body.text(own.readProblem);
    return true;
}

} // namespace

std::string BookLayoutCacheService::layoutPath(const std::string& cacheFilePath)
{
    return cacheFilePath + Extension;
}

// The key is the plain bytes of its inputs, not a hash: check compares it whole, so any difference
// makes the file stale. An input that changes pages must be added here, or a layout made with its
// old value would be loaded. The order matters only in that it must be the same at the save and at
// the load.
std::string BookLayoutCacheService::makeKey(const Book& book, BookModel& model, const ReadAreaConfig& area,
                                            PlatformType platform, const std::string& chapterPrefix,
                                            const std::string& cacheFilePath, LocalService* fontProbe)
{
    if (fontProbe == nullptr) {
        return std::string();
    }
    CacheWriter key;
    key.i32(BookModel::Version);
    for (int value : {area.width, area.height, area.readWidth, area.readHeight, area.fontSize, area.hostField7,
                      area.lineSpace, area.sideMargin, area.hostField10, area.wordSpace}) {
        key.i32(value);
    }
    key.f32(area.scale);
    key.i32(platform);
    // Equal widths for the whole set count as the same font. They are measured at the area's own
    // text size, the size the pages are laid out with.
    for (const char* character : ProbeCharacters) {
        key.i32(fontProbe->measureText(area.fontSize, character));
    }
    key.text(book.path);
    key.i32(book.bookType);
    // A book that cannot be stamped still gets a key, with -1 added. The parse cache file below is
    // different: without its stamp there is no key at all.
    if (!key.stamp(book.path)) {
        key.i64(-1);
    }
    // Block data addresses and paragraphs come from this file: a new one may
    // number elements differently.
    if (!key.stamp(cacheFilePath)) {
        return std::string();
    }
    key.text(chapterPrefix);
    // The count before each list keeps the borders between lists apart: {a}, {b} writes counts 1
    // and 1, while {a, b}, {} writes 2 and 0, though the texts are the same.
    for (const std::vector<std::string>* list :
         {model.getHtmlFileNames(), &BookModel::notRowHeadCharVector, &BookModel::notRowTailCharVector}) {
        key.count(list->size());
        for (const std::string& text : *list) {
            key.text(text);
        }
    }
    // The table goes in as it stands at the time of the call, so a width added or changed between
    // two calls gives two different keys.
    key.count(BookModel::CharWidthMap.size());
    for (const auto& [fontSize, widths] : BookModel::CharWidthMap) {
        key.i32(fontSize);
        key.count(widths.size());
        for (const auto& [code, width] : widths) {
            key.i32(code);
            key.i32(width);
        }
    }
    return key.bytes;
}

BookLayoutCacheService::BookLayoutCacheService(BookModel* model, const std::string& cacheFilePath)
    : model(model), logger(LogInstanceProducer::Instance()->create()), path(layoutPath(cacheFilePath))
{
}

BookLayoutCacheService::~BookLayoutCacheService() { closeFile(); }

// The descriptor and the part tables go together. With partStarts empty, fill refuses every range
// that holds a block until another check succeeds.
void BookLayoutCacheService::closeFile()
{
    if (file >= 0) {
        ::close(file);
        file = -1;
    }
    partStarts.clear();
    partChecksums.clear();
}

// The tests run from cheap to dear, and each size is compared with the file's before memory is
// taken for it. It may be called again on the same object, since the file of an earlier check is
// closed first. A file that cannot be opened gives false without a log line.
bool BookLayoutCacheService::check(const std::string& key)
{
    closeFile();
    if (key.empty()) {
        return false;
    }
    file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return false;
    }
    const auto fail = [this](const char* reason) {
        log(reason);
        closeFile();
        return false;
    };
    struct stat info;
    // Asks the open descriptor, not the path, so the size is that of the file being read even if a
    // save renames a new one into its place meanwhile.
    if (::fstat(file, &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uint64_t>(info.st_size) > MaxFileSize) {
        return fail("layout not read");
    }
    const auto size = static_cast<std::uint64_t>(info.st_size);
    char header[HeaderSize];
    if (size < HeaderSize || FileUtil::readAt(file, header, HeaderSize, 0) != HeaderSize ||
        std::memcmp(header, Magic, sizeof Magic) != 0 || CacheReader::u32At(header + 4) != FormatVersion) {
        return fail("layout of another format");
    }
    const std::uint64_t keyLength = CacheReader::u32At(header + 8);
    const std::uint64_t blockCount = CacheReader::u32At(header + 12);
    // Worked out in 64 bits, so even the largest 32-bit key length and block count cannot wrap
    // round. A key of 300 bytes and 10 blocks give 300 + 8 * 10 = 380, and the first part starts
    // at 20 + 380 = 400.
    const std::uint64_t headLength = keyLength + IndexEntrySize * blockCount;
    if (HeaderSize + headLength > size) {
        return fail("layout damaged");
    }
    std::string head(static_cast<std::size_t>(headLength), '\0');
    if (FileUtil::readAt(file, &head[0], head.size(), HeaderSize) != head.size() ||
        CacheWriter::checksum(head.data(), head.size()) != CacheReader::u32At(header + 16)) {
        return fail("layout damaged");
    }
    // The lengths are compared first, so memcmp never runs past the shorter of the two.
    if (keyLength != key.size() || std::memcmp(head.data(), key.data(), key.size()) != 0) {
        return fail("layout made for another reading area, font or book file");
    }
    // fill uses block numbers of the file as block numbers of the model, so the two must count the
    // same blocks.
    if (blockCount != static_cast<std::uint64_t>(model->getBlockCount())) {
        return fail("layout of another book");
    }
    // Where each part starts; together they end where the file ends, so a
    // file cut short or grown is found here. A part's own damage is found
    // when it is read.
    std::uint64_t start = HeaderSize + headLength;
    partStarts.reserve(static_cast<std::size_t>(blockCount) + 1);
    partChecksums.reserve(static_cast<std::size_t>(blockCount));
    // Each index entry is a length followed by a checksum. With a first start of 400 and lengths
    // 100, 50 and 70, partStarts becomes 400, 500, 550 and, with the end added after the loop,
    // 620, which must be the file's size. Part i then runs from entry i to entry i + 1.
    for (const char* entry = head.data() + keyLength; entry < head.data() + head.size(); entry += IndexEntrySize) {
        partStarts.push_back(start);
        partChecksums.push_back(CacheReader::u32At(entry + 4));
        start += CacheReader::u32At(entry);
    }
    partStarts.push_back(start);
    if (start != size) {
        return fail("layout damaged");
    }
    filled = 0;
    return true;
}

// The anchors, images and readProblem in records must be complete before the call, as they become
// part of the bytes. The old layout is cleared first, so when the block cannot be written layout
// is left empty and save makes the part itself.
void BookLayoutCacheService::encodeBlock(BookModel& model, int block, BlockRecords& records)
{
    CacheWriter part;
    records.layout.clear();
    if (writeBlock(part, &model, block, records)) {
        records.layout = std::move(part.bytes);
    }
}

bool BookLayoutCacheService::fill(int first, int last, std::vector<BlockRecords>& records)
{
    // partStarts has one entry more than there are blocks. Without a successful check it is empty
    // and this is -1, so the range test below fails for any block; an empty range succeeds even
    // then.
    const int checked = static_cast<int>(partStarts.size()) - 1;
    if (first > last) {
        return true;
    }
    if (first < 0 || last >= checked || static_cast<std::size_t>(last) >= records.size()) {
        return false;
    }
    // All blocks of the range are read and checked here before the first one touches the model.
    // One bad part therefore leaves the whole range unchanged, not just its own block, and the
    // file is read without holding the lock.
    std::vector<StagedBlock> staged(static_cast<std::size_t>(last - first + 1));
    std::string part;
    for (int block = first; block <= last; ++block) {
        const auto index = static_cast<std::size_t>(block);
        part.resize(static_cast<std::size_t>(partStarts[index + 1] - partStarts[index]));
        // Set on the buffer before the bytes are in it, which works because the buffer already has
        // its final size. The terms of the condition below must keep their order: read, compare
        // the checksum, and only then parse.
        CacheReader in(part.data(), part.size());
        if (FileUtil::readAt(file, &part[0], part.size(), partStarts[index]) != part.size() ||
            CacheWriter::checksum(part.data(), part.size()) != partChecksums[index] ||
            !readBlock(in, block, staged[static_cast<std::size_t>(block - first)])) {
            log("layout damaged in block " + std::to_string(block));
            return false;
        }
    }
    // All at once: the reader's page queries take the lock too.
    std::lock_guard<std::mutex> lock(model->getTableLock());
    for (int block = first; block <= last; ++block) {
        StagedBlock& own = staged[static_cast<std::size_t>(block - first)];
        BookModel::PageMap& pages = (*model->getBlockPageIndexMap())[block];
        // The pages are replaced, not merged: a page left from a longer, earlier layout would
        // contradict the new count entry.
        pages.clear();
        for (const auto& [page, start] : own.pages) {
            pages.emplace_hint(pages.end(), page, start);
        }
        std::unique_ptr<TextStyle>& style = (*model->getPageStyleMap())[block];
        if (!style) {
            style = std::make_unique<TextStyle>();
        }
        // Assigned into the style object that is already there, so pointers to it stay good.
        style->assign(own.style);
        (*model->getHyperlinkIdAddressMap())[block] = std::move(own.links);
        (*model->getBlockIndexImagePathMap())[block] = std::move(own.imagePaths);
        // As a pass does: an original size already known stays.
        (*model->getBlockIndexImageOriSizeMap())[block].insert(own.originalSizes.begin(), own.originalSizes.end());
        // Here the file's size wins over a known one, the reverse of the original sizes above.
        // Images the file does not list keep their entry.
        std::map<int, ReaderImageSizeHY>& displayed = (*model->getBlockIndexImageThumbnailSizeMap())[block];
        for (const auto& [image, size] : own.displaySizes) {
            displayed[image] = size;
        }
        // The whole record is replaced. Its layout is empty, since readBlock does not set it, so a
        // later save writes this block from the model.
        records[static_cast<std::size_t>(block)] = std::move(own.records);
    }
    // A plain sum, so it reaches the block count only when each block is filled once. With 10
    // blocks, fill of 4 to 4, then 0 to 3, then 5 to 9 gives 1, 5 and 10, and the last call logs.
    filled += last - first + 1;
    if (filled == checked) {
        log("layout loaded");
    }
    return true;
}

void BookLayoutCacheService::recordForward(BookModel& model, int first, int last,
                                           const std::vector<BlockRecords>& records)
{
    std::lock_guard<std::mutex> lock(model.getTableLock());
    recordForwardBlocks(model, first, last, records);
}

// With 5 records and startBlock 2, the forward tables get blocks 2, 3 and 4 and the backward ones
// get 1, then 0. A start block beyond the records leaves the forward part empty and sends all
// blocks backward; 0 or less does the opposite. The tables are added to, not cleared.
void BookLayoutCacheService::rebuildPasses(BookModel& model, int startBlock, const std::vector<BlockRecords>& records)
{
    const int last = static_cast<int>(records.size()) - 1;
    std::lock_guard<std::mutex> lock(model.getTableLock());
    // Calls the helper and not recordForward, which would lock the same std::mutex again on this
    // thread.
    recordForwardBlocks(model, startBlock, last, records);
    for (int block = std::min(startBlock, last + 1) - 1; block >= 0; --block) {
        const BlockRecords& own = records[static_cast<std::size_t>(block)];
        recordAnchors(*model.getAddressPageIndexMap2(), block, own);
        listImages(*model.getImageBlockIndexVector2(), *model.getImageBlockIndexPositionVector2(), own);
    }
}

bool BookLayoutCacheService::save(const std::string& key, const std::vector<BlockRecords>& records)
{
    const int blockCount = model->getBlockCount();
    // An empty key means that makeKey could not make one, and nothing may be stored under it, as
    // check would never accept it.
    if (key.empty() || records.size() != static_cast<std::size_t>(blockCount)) {
        return false;
    }
    const std::string temporary = path + ".tmp";
    LayoutFile out(temporary);
    if (!out.opened()) {
        log("layout not saved : " + std::string(std::strerror(errno)));
        return false;
    }
    // Takes the reason as a finished string, so the text for errno is made before the close and
    // the remove can change errno.
    const auto fail = [&](const std::string& reason) {
        log("layout not saved : " + reason);
        out.close();
        std::remove(temporary.c_str());
        return false;
    };
    // The parts go out through one small buffer behind the key and the
    // index, which are written last with the header, once every part's
    // length and checksum is known: a fresh page of memory costs more than a
    // write.
    CacheWriter head;
    // head holds the key and the index together, because the header's checksum covers both as one
    // run of bytes, the way check reads them.
    head.bytes.reserve(key.size() + IndexEntrySize * static_cast<std::size_t>(blockCount));
    head.bytes.assign(key);
    const std::uint64_t bodyStart = HeaderSize + key.size() + IndexEntrySize * static_cast<std::uint64_t>(blockCount);
    std::uint64_t written = 0;
    std::string buffer;
    // Before a part is added the buffer holds less than 16384 bytes, so a part of up to that size
    // fits without a new allocation. With 15000 bytes held, a part of 10000 makes 25000, and all
    // of it is written at once.
    buffer.reserve(2 * WritePiece);
    CacheWriter made;
    for (int block = 0; block < blockCount; ++block) {
        const BlockRecords& own = records[static_cast<std::size_t>(block)];
        // Points at the encoded part when there is one, and otherwise at made, which is declared
        // outside the loop so that the pointer outlives the branch below and its memory is used
        // again. The table lock is held only while a part is made, not while the file is written.
        const std::string* part = &own.layout;
        if (part->empty()) {
            made.bytes.clear();
            std::lock_guard<std::mutex> lock(model->getTableLock());
            if (!writeBlock(made, model, block, own)) {
                return fail("block " + std::to_string(block) + " has no pages or style");
            }
            part = &made.bytes;
        }
        head.count(part->size());
        head.u32(CacheWriter::checksum(part->data(), part->size()));
        // buffer.size() counts too, as those bytes are accepted but not yet in written. The limit
        // is the one check applies, so a file that is saved is not refused for its size.
        if (bodyStart + written + buffer.size() + part->size() > MaxFileSize) {
            // Takes away the layout saved earlier as well; fail then removes the temporary file.
            remove();
            return fail("too large");
        }
        buffer += *part;
        if (buffer.size() >= WritePiece) {
            if (!out.write(buffer, bodyStart + written)) {
                return fail(std::strerror(errno));
            }
            written += buffer.size();
            buffer.clear();
        }
    }
    CacheWriter header;
    header.bytes.append(Magic, sizeof Magic);
    header.u32(FormatVersion);
    header.count(key.size());
    header.count(static_cast<std::size_t>(blockCount));
    header.u32(CacheWriter::checksum(head.bytes.data(), head.bytes.size()));
    // The order of the terms is the order of the work: the last parts, then header, key and index,
    // then the close, and the rename only when all of them succeeded. Until the rename the file at
    // path keeps its old content, so a failure at any step costs only the temporary file.
    if (!out.write(buffer, bodyStart + written) || !out.write(header.bytes + head.bytes, 0) || !out.close() ||
        std::rename(temporary.c_str(), path.c_str()) != 0) {
        return fail(std::strerror(errno));
    }
    return true;
}

// A file that is not there counts as removed. A descriptor held by an earlier check is not closed
// here, so fill can go on reading from it.
bool BookLayoutCacheService::remove()
{
    if (std::remove(path.c_str()) == 0 || errno == ENOENT) {
        return true;
    }
    log("cannot remove " + path + " : " + std::strerror(errno));
    return false;
}

void BookLayoutCacheService::log(const std::string& message) const
{
    logger->print(Tag, message);
}
