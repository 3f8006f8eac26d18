/*
 * Encodes parse calls as 16-bit units, low byte first, in one growing memory buffer and hands
 * finished blocks to the data file. A block starts with beginBlock, is filled by the add and
 * begin/end calls in reading order, and ends with flush; publishWritten may send the part filled
 * so far ahead of that. Writers ask reserve for room first and then store at bufferLength, so a
 * refused request leaves nothing half written beyond the buffer. The first failure sets a flag
 * that is not cleared again: later writes do nothing and flush answers false. Tables shared with
 * readers are changed under tableLock when one is given, while the buffer belongs to the encoder
 * alone.
 */
#include "core/foundation/block/TextModel.h"

#include "core/foundation/block/CachedMemory.h"
#include "core/foundation/css/TextStyle.h"
#include "core/foundation/log/LogInstanceProducer.h"
#include "core/foundation/text/NumService.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>

namespace {

const char* const Tag = "TextModel";

// The first unit of an entry. Text and style entries follow it with the byte count of their body,
// an image puts its number before that count, and the two kind marks carry one kind unit and no
// count.
enum EntryCode : unsigned int {
    TextCode = 1,
    ImageCode = 15,
    KindBeginCode = 30,
    KindEndCode = 31,
    StyleCode = 60,
};

constexpr unsigned int ItemKeyEnd = 0x003A;   // ':'
constexpr unsigned int ItemValueEnd = 0x003B; // ';'
constexpr unsigned int MaxUnit = 0xFFFF;
// 16383 units. Image paths are held to the same limit as text entries.
constexpr int MaxTextEntryUnits = TextModel::MaxTextEntryBytes / 2;
// Style items in the order they are written; numbers only when not 0, texts
// only when not empty.
struct NumberItem {
    int key;
    int TextStyle::*field;
};
struct TextItem {
    int key;
    std::string TextStyle::*field;
};
// The row order is the order of the items in the block, so moving a row changes the bytes written.
// A field added here must also go into StyleEntries::numbersOf, or styles differing only in that
// field would share one stored body.
const NumberItem KeywordItems[] = {
    {4, &TextStyle::verticalAlign},
    {2, &TextStyle::fontStyle},
    {1, &TextStyle::fontWeight},
    {3, &TextStyle::textDecoration},
    {5, &TextStyle::listStyleType},
};
// The cache's texts array takes its size from this table and is matched to it by index, so a new
// row is hashed, compared and kept without further change.
const TextItem ColourItems[] = {
    {51, &TextStyle::color},
    {52, &TextStyle::backgrondColor},
    {54, &TextStyle::borderLeftColor},
    {55, &TextStyle::borderTopColor},
    {56, &TextStyle::borderRightColor},
    {57, &TextStyle::borderBottomColor},
    {58, &TextStyle::language},
};
const NumberItem BorderStyleItems[] = {
    {7, &TextStyle::borderLeftStyle},
    {8, &TextStyle::borderTopStyle},
    {9, &TextStyle::borderRightStyle},
    {10, &TextStyle::borderBottomStyle},
};

// Only a direction the markup states is stored; one taken from the text is
// the reader's to find.
int storedDirection(const TextStyle& style)
{
    // A 0 makes addTextStyle leave out item 13, and lets styles that differ only in an unstated
    // direction share one cached entry.
    return style.direction == TextStyle::DirectionLeftToRight || style.direction == TextStyle::DirectionRightToLeft
               ? style.direction
               : 0;
}

// Any double printed with six decimals, its sign and point.
constexpr int LengthTextSize = 352;

// Keeps the low 16 bits, low byte first: ':' (0x003A) is stored as 3A 00. There is no bounds
// check, so the caller must have reserved the two bytes.
inline void storeUnit(char* at, unsigned int value)
{
    at[0] = static_cast<char>(value & 0xFF);
    at[1] = static_cast<char>((value >> 8) & 0xFF);
}

// Fills in the code and body length of an entry once its body is written.
inline void storeEntryHeader(char* at, unsigned int code, unsigned int bodyBytes)
{
    // bodyBytes leaves out these four header bytes: a text of three units gets the header 01 00 06
    // 00.
    storeUnit(at, code);
    storeUnit(at + 2, bodyBytes);
}

// The value with six decimals, trailing zeros dropped down to one decimal.
int formatLength(double value, char* text)
{
    // The largest double has 309 digits before the point, so sign, point and decimals still fit
    // the array. to_chars ignores the locale, so the point is a '.' everywhere.
    const std::to_chars_result printed =
        std::to_chars(text, text + LengthTextSize, value, std::chars_format::fixed, 6);
    char* end = printed.ptr;
    char* point = std::find(text, end, '.');
    // Infinity and NaN print without a point and are left as they are.
    if (point != end) {
        // Stops with one decimal left: 1.500000 becomes 1.5 and 2.000000 becomes 2.0.
        while (end - point > 2 && end[-1] == '0') {
            --end;
        }
    }
    // The text has no terminating zero; callers must use the returned size.
    return static_cast<int>(end - text);
}

using Lengths = decltype(TextStyle::unitStyles);

// Comparing bits rather than values keeps 0.0 and -0.0 apart, which print differently, and lets a
// NaN match itself.
std::uint64_t bitsOf(double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Whether two length sets write the same items: the same keys, units and
// value bits.
bool sameLengths(const Lengths& a, const Lengths& b)
{
    if (a.keys() != b.keys()) {
        return false;
    }
    // With equal keys both sets hold as many entries, so b can be walked in step without a check
    // for its end.
    auto other = b.begin();
    for (const auto& entry : a) {
        if (entry.second.unit != other->second.unit || bitsOf(entry.second.value) != bitsOf(other->second.value)) {
            return false;
        }
        ++other;
    }
    return true;
}

} // namespace

// A cache of encoded style bodies. The hash only picks the place; find compares everything the
// body depends on, so a clash costs a new encoding but does not give the wrong bytes.
struct TextModel::StyleEntries {
    // What an entry encodes of a style, and the entry's body.
    struct Entry {
        StyleNumbers numbers{};
        std::array<std::string, std::size(ColourItems)> texts;
        Lengths lengths;
        std::string body;
    };
    // Filed by a hash of what they encode, one entry a place.
    static constexpr std::size_t Count = 64;

    // Must cover each number addTextStyle writes. The values are taken raw, so a colspan of 0 and
    // one of -1 count as different though neither is written; that only costs a second encoding.
    static StyleNumbers numbersOf(const TextStyle& style)
    {
        return {style.textAlignment,  style.verticalAlign,   style.fontStyle,      style.fontWeight,
                style.textDecoration, style.listStyleType,   style.listItemNumber, style.colspan,
                style.rowspan,        style.borderLeftStyle, style.borderTopStyle, style.borderRightStyle,
                style.borderBottomStyle, storedDirection(style)};
    }
    static std::size_t placeOf(const TextStyle& style, const StyleNumbers& numbers)
    {
        std::uint64_t hash = 0xCBF29CE484222325ULL;
        const auto mix = [&hash](std::uint64_t value) { hash = (hash ^ value) * 0x100000001B3ULL; };
        for (const int number : numbers) {
            mix(static_cast<std::uint32_t>(number));
        }
        for (const TextItem& item : ColourItems) {
            const std::string& text = style.*item.field;
            // Only length and last character go in, which is cheap but coarse: "#ff0000" and
            // "#00ff00" both give 7 * 256 + 48 = 1840. Styles that differ only in this way land on
            // the same place, and find tells them apart.
            mix(text.empty() ? 0 : text.size() * 256 + static_cast<unsigned char>(text.back()));
        }
        mix(style.unitStyles.keys());
        for (const auto& entry : style.unitStyles) {
            mix(bitsOf(entry.second.value) + static_cast<std::uint64_t>(entry.second.unit));
        }
        // The low bits of a product depend only on the low bits of its factors, and those are
        // often zero in a double such as 1.5. The place is therefore taken from the high bits.
        return static_cast<std::size_t>(hash >> 40) % Count;
    }

    // The pointer is good until keep next overwrites this place.
    const Entry* find(const TextStyle& style, std::size_t place, const StyleNumbers& numbers) const
    {
        const Entry* entry = entries[place].get();
        if (entry == nullptr || entry->numbers != numbers || !sameLengths(style.unitStyles, entry->lengths)) {
            return nullptr;
        }
        for (std::size_t i = 0; i < entry->texts.size(); ++i) {
            if (style.*ColourItems[i].field != entry->texts[i]) {
                return nullptr;
            }
        }
        return entry;
    }
    // Replaces whatever the place held. The fields stored here must be the ones find compares, and
    // body comes without the entry's header.
    void keep(const TextStyle& style, std::size_t place, const StyleNumbers& numbers, const char* body,
              std::size_t size)
    {
        if (!entries[place]) {
            entries[place] = std::make_unique<Entry>();
        }
        Entry& entry = *entries[place];
        entry.numbers = numbers;
        for (std::size_t i = 0; i < entry.texts.size(); ++i) {
            entry.texts[i] = style.*ColourItems[i].field;
        }
        entry.lengths = style.unitStyles;
        entry.body.assign(body, size);
    }

    // Made as places are first used: most books use only a few.
    std::array<std::unique_ptr<Entry>, Count> entries;
};

TextModel::TextModel(BlockTable* blockAddressTable, BlockTable* blockLengthTable, ParagraphTable* addressTable,
                     const std::string& dataFileName, std::mutex* tableLock, BlockTable* writtenTable)
    // Not value-initialised: every byte is written before it is read.
    : buffer(static_cast<char*>(std::malloc(InitialBufferSize)), std::free),
      blockAddressTable(blockAddressTable),
      blockLengthTable(blockLengthTable),
      addressTable(addressTable),
      tableLock(tableLock),
      writtenTable(writtenTable),
      cachedMemory(new CachedMemory(dataFileName)),
      dataFileName(dataFileName),
      logger(LogInstanceProducer::Instance()->create()),
      knownStyles(std::make_unique<StyleEntries>())
{
    // Construction does not throw for this: the encoder starts out failed, and its owner learns of
    // it from isFailed or flush.
    if (!buffer) {
        capacity = 0;
        fail("no memory for the block buffer");
    }
}

// Defined here because CachedMemory and StyleEntries are incomplete types in the header, and their
// unique_ptrs need the full types to delete them. Bytes neither flushed nor published are dropped
// with the buffer.
TextModel::~TextModel()
{
    logger->print(Tag, " TextModel::~TextModel()");
}

long long TextModel::beginBlock(int blockIndex)
{
    // Has to run before blockIndex and blockEntry change, because it uses both to find what the
    // previous block published.
    withdrawPublished(blockIndex);
    this->blockIndex = blockIndex;
    // The block's entry is made before its pass and never removed.
    const auto paragraphs = addressTable->find(blockIndex);
    // The pointer is held for the whole block, which works because a PerBlock entry keeps its
    // place while others are added. Without an entry the block's paragraphs are not recorded.
    blockEntry = paragraphs != addressTable->end() ? &paragraphs->second : nullptr;
    blockParagraphs.clear();
    paragraphsPublished = 0;
    // Taken after all bytes appended so far, including those of a withdrawn block, which stay in
    // the file.
    const long long address = cachedMemory->totalDataIndex();
    if (!failed) {
        record(*blockAddressTable, address);
    }
    // Drops the previous block's bytes but keeps the grown capacity for the next one.
    bufferLength = 0;
    return address;
}

void TextModel::beginParagraph(long long paragraphIndex)
{
    if (failed) {
        return;
    }
    if (blockEntry != nullptr) {
        // The offset counts from the start of the block, not of the file.
        blockParagraphs.append(paragraphIndex, bufferLength);
    }
}

void TextModel::beginTextType(unsigned char kind)
{
    // Both units are reserved together, so a mark is written whole or not at all. Kind 7 gives 1E
    // 00 07 00.
    if (reserve(4)) {
        putUnit(KindBeginCode);
        putUnit(kind);
    }
}

void TextModel::endTextTypeOver(unsigned char kind)
{
    if (reserve(4)) {
        putUnit(KindEndCode);
        putUnit(kind);
    }
}

// Each entry's header is skipped first and filled in once its length is known. A list of only
// empty pieces still writes an entry, with length 0.
void TextModel::addText(const std::vector<std::string>& pieces)
{
    if (pieces.empty() || !reserve(4)) {
        return;
    }
    // A run longer than one entry holds continues in further text entries;
    // elements count UTF-16 units, so the split changes no position.
    long long entryStart = bufferLength;
    int entryUnits = 0;
    bufferLength += 4;
    for (const std::string& piece : pieces) {
        // A unit takes at most four bytes of UTF-8: a piece whose smallest
        // encoding cannot fit is refused before it is converted.
        if (!reserve(2 * static_cast<long long>((piece.size() + 3) / 4)) || !toUnits(piece.data(), piece.size())) {
            return;
        }
        const UnicodeUtil::Utf16Unit* unit = units.data();
        std::size_t left = units.size();
        while (left > 0) {
            // The entry is full, so it is closed and a new one opened. A run of 20000 units
            // becomes entries of 16383 and 3617 units.
            if (entryUnits == MaxTextEntryUnits) {
                storeEntryHeader(buffer.get() + entryStart, TextCode, MaxTextEntryBytes);
                if (!reserve(4)) {
                    return;
                }
                entryStart = bufferLength;
                entryUnits = 0;
                bufferLength += 4;
            }
            int take = static_cast<int>(std::min<std::size_t>(left, MaxTextEntryUnits - entryUnits));
            // A character's surrogate pair stays in one entry: a reader takes
            // an entry's units as its characters.
            if (static_cast<std::size_t>(take) < left && UnicodeUtil::isHighSurrogate(unit[take - 1])) {
                --take;
            }
            // Only the first half of a pair would have fitted: 16382 units are in and one place is
            // free. The entry is closed one unit short, and the next one, being empty, takes the
            // pair whole.
            if (take == 0) {
                storeEntryHeader(buffer.get() + entryStart, TextCode, 2U * entryUnits);
                if (!reserve(4)) {
                    return;
                }
                entryStart = bufferLength;
                entryUnits = 0;
                bufferLength += 4;
                continue;
            }
            if (!reserve(2LL * take)) {
                return;
            }
            // Taken after reserve, which may have moved the buffer.
            char* at = buffer.get() + bufferLength;
            for (int i = 0; i < take; ++i, at += 2) {
                storeUnit(at, unit[i]);
            }
            unit += take;
            left -= take;
            entryUnits += take;
            bufferLength += 2LL * take;
        }
    }
    storeEntryHeader(buffer.get() + entryStart, TextCode, 2U * entryUnits);
}

void TextModel::addImage(int imageNumber, const std::string& path, bool)
{
    if (failed) {
        return;
    }
    // The number is stored in a single unit, so anything outside 0 to 65535 would be cut.
    if (imageNumber < 0 || imageNumber > static_cast<int>(MaxUnit)) {
        fail("image number " + NumService::intToString(imageNumber) + " of block " +
             NumService::intToString(blockIndex) + " does not fit the block data");
        return;
    }
    const std::size_t maxUnits = MaxTextEntryUnits;
    // Refuses a hopeless path before converting it: 65536 / 4 = 16384 is over the limit, while
    // 65535 / 4 = 16383 goes on to the exact count below.
    if (path.size() / 4 > maxUnits) {
        failLongImagePath();
        return;
    }
    if (!toUnits(path.data(), path.size())) {
        return;
    }
    // The length field counts the units actually written, which is what a
    // reader skips even when the path was not valid UTF-8.
    const std::size_t count = units.size();
    if (count > maxUnits) {
        failLongImagePath();
        return;
    }
    // Six bytes for code, number and length, then the path: "a.png" takes 6 + 10 = 16 bytes.
    if (!reserve(6 + 2LL * static_cast<long long>(count))) {
        return;
    }
    putUnit(ImageCode);
    putUnit(static_cast<unsigned int>(imageNumber));
    putUnit(static_cast<unsigned int>(2 * count));
    for (UnicodeUtil::Utf16Unit unit : units) {
        putUnit(unit);
    }
}

// A null style writes an entry with an empty body and bypasses the cache. Any other is copied from
// the cache when an equal one is there, and otherwise encoded item by item and kept.
void TextModel::addTextStyle(const TextStyle* style)
{
    StyleNumbers numbers{};
    std::size_t place = 0;
    if (style != nullptr) {
        numbers = StyleEntries::numbersOf(*style);
        place = StyleEntries::placeOf(*style, numbers);
        if (putKnownStyle(*style, place, numbers)) {
            return;
        }
    }
    if (!reserve(4)) {
        return;
    }
    const long long entryStart = bufferLength;
    bufferLength += 4;
    if (style != nullptr) {
        const auto putSetNumberItems = [this, style](const auto& items) {
            for (const NumberItem& item : items) {
                if (style->*item.field != 0) {
                    putNumberItem(item.key, style->*item.field);
                }
            }
        };
        if (style->textAlignment != 0 && style->textAlignment != 4) {
            putNumberItem(0, style->textAlignment);
        }
        putSetNumberItems(KeywordItems);
        // Unlike the other numbers, 0 is written here; a negative number means no item.
        if (style->listItemNumber >= 0) {
            putNumberItem(6, style->listItemNumber);
        }
        if (style->colspan > 0) {
            putNumberItem(12, style->colspan);
        }
        if (style->rowspan > 0) {
            putNumberItem(11, style->rowspan);
        }
        if (storedDirection(*style) != 0) {
            putNumberItem(13, style->direction);
        }
        for (const TextItem& item : ColourItems) {
            if (!(style->*item.field).empty()) {
                putTextItem(item.key, style->*item.field);
            }
        }
        putSetNumberItems(BorderStyleItems);
        for (const auto& length : style->unitStyles) {
            // Lengths outside the key range are not written, though they still count when the
            // cache compares styles.
            if (length.first >= TextStyle::FirstStyle && length.first <= TextStyle::LastStyle) {
                putLengthItem(length.first, length.second.value, length.second.unit);
            }
        }
    }
    // An item may have been refused halfway through; its incomplete body must get no header and
    // must not reach the cache.
    if (failed) {
        return;
    }
    const long long body = bufferLength - entryStart - 4;
    // The body length has to fit one unit. As bodies consist of whole units, the longest accepted
    // is 65534 bytes.
    if (body > static_cast<long long>(MaxUnit)) {
        fail("style entry of block " + NumService::intToString(blockIndex) + " is too long");
        return;
    }
    storeEntryHeader(buffer.get() + entryStart, StyleCode, static_cast<unsigned int>(body));
    if (style != nullptr) {
        knownStyles->keep(*style, place, numbers, buffer.get() + entryStart + 4, static_cast<std::size_t>(body));
    }
}

bool TextModel::putKnownStyle(const TextStyle& style, std::size_t place, const StyleNumbers& numbers)
{
    const StyleEntries::Entry* known = knownStyles->find(style, place, numbers);
    if (known == nullptr) {
        return false;
    }
    const std::size_t body = known->body.size();
    // The body passed the length check before it was kept, so only room is asked for. If that is
    // refused the answer is still true: the encoder has failed, and encoding the style again would
    // write nothing.
    if (reserve(4 + static_cast<long long>(body))) {
        char* const at = buffer.get() + bufferLength;
        storeEntryHeader(at, StyleCode, static_cast<unsigned int>(body));
        std::memcpy(at + 4, known->body.data(), body);
        bufferLength += 4 + static_cast<long long>(body);
    }
    return true;
}

long long TextModel::addIsExistAttribute(bool another)
{
    if (reserve(2)) {
        putUnit(another ? 1 : 0);
    }
    // After a failure this is the unchanged length, so the return value does not show whether the
    // unit was written.
    return bufferLength;
}

long long TextModel::addAttribute(unsigned int id, unsigned int value)
{
    if (reserve(4)) {
        // Values are cut to their field, not refused: the id keeps 8 bits and the value 16, so
        // 0x12345 is stored as 0x2345.
        putUnit(id & 0xFF);
        putUnit(value & MaxUnit);
    }
    return bufferLength;
}

bool TextModel::flush()
{
    {
        // The lock ends with this scope: the file write below runs without it, and record takes
        // the same mutex again, which std::mutex does not allow while it is held.
        const std::unique_lock<std::mutex> lock = lockTables();
        publishParagraphs(true);
    }
    if (!appendUnwritten()) {
        return false;
    }
    // Marks the block as finished, so the next beginBlock does not withdraw it. bufferLength stays
    // as it is, so beginBlock must come before another flush.
    bytesPublished = 0;
    auto address = blockAddressTable->find(blockIndex);
    if (address == blockAddressTable->end()) {
        return true;
    }
    const long long total = cachedMemory->totalDataIndex();
    // Covers early parts and the rest alike: with address 1000, 300 bytes published earlier and
    // 200 now, the total is 1500 and the length 500.
    const long long length = total - address->second;
    if (blockIndex >= 0 && blockIndex <= 4) {
        logger->print(Tag, " TextModel::flush  strBlockSize:  " + NumService::longlongToString(length));
        logger->print(Tag, " TextModel::flush totalDataIndex :  " + NumService::longlongToString(total));
        logger->print(Tag, " TextModel::flush strAddress :  " + NumService::longlongToString(address->second));
    }
    record(*blockLengthTable, length);
    if (writtenTable != nullptr) {
        const std::unique_lock<std::mutex> lock = lockTables();
        // Removed only after the length is recorded, so a reader does not find the block between
        // the two states.
        writtenTable->erase(blockIndex);
    }
    return true;
}

bool TextModel::publishWritten()
{
    // The bytes are appended before the tables name them, and outside the lock, so readers do not
    // wait for the file.
    if (!canPublish() || !appendUnwritten()) {
        return false;
    }
    // The paragraphs with the bytes that hold them, in one step.
    const std::unique_lock<std::mutex> lock = lockTables();
    publishParagraphs(false);
    (*writtenTable)[blockIndex] = bytesPublished;
    return true;
}

bool TextModel::appendUnwritten()
{
    if (failed) {
        return false;
    }
    // bytesPublished is how much of the buffer is already in the file: with 300 of 500 bytes in,
    // this appends the 200 from offset 300. On failure the mark does not move.
    if (!cachedMemory->flush(buffer.get() + bytesPublished, bufferLength - bytesPublished)) {
        fail("block " + NumService::intToString(blockIndex) + " could not be written to " + dataFileName);
        return false;
    }
    bytesPublished = bufferLength;
    return true;
}

void TextModel::withdrawPublished(int nextBlock)
{
    // Without this table nothing is published early, so there is nothing to take back.
    if (writtenTable == nullptr) {
        return;
    }
    const std::unique_lock<std::mutex> lock = lockTables();
    // Above 0 only when the block was published in part and not flushed since. blockIndex still
    // names that block here.
    if (bytesPublished > 0) {
        if (blockEntry != nullptr) {
            blockEntry->clear();
        }
        writtenTable->erase(blockIndex);
        bytesPublished = 0;
    }
    // Also what an earlier run left of a block it did not finish: the data
    // files were written anew since.
    writtenTable->erase(nextBlock);
}

void TextModel::record(BlockTable& table, long long value)
{
    const auto entry = table.find(blockIndex);
    if (entry != table.end()) {
        // The lock covers the value that queries read; the map itself gains no entry here. Callers
        // must not hold tableLock already.
        const std::unique_lock<std::mutex> lock = lockTables();
        entry->second = value;
    }
}

std::unique_lock<std::mutex> TextModel::lockTables()
{
    // Without a mutex the returned lock owns nothing. Callers must keep it in a variable, since it
    // unlocks when destroyed.
    return tableLock != nullptr ? std::unique_lock<std::mutex>(*tableLock) : std::unique_lock<std::mutex>();
}

void TextModel::publishParagraphs(bool blockDone)
{
    if (blockEntry != nullptr && blockParagraphs.size() > paragraphsPublished) {
        // The whole block goes over at once and the entry is empty, so swapping the two lists
        // avoids copying.
        if (blockDone && paragraphsPublished == 0 && blockEntry->empty()) {
            std::swap(*blockEntry, blockParagraphs);
        } else {
            // A block encoded again, one the table had from a cache, or the
            // rest of one published in part: the first start of an index
            // still wins.
            const auto from = std::next(blockParagraphs.begin(), static_cast<std::ptrdiff_t>(paragraphsPublished));
            // Starts after the paragraphs handed over earlier: with 5 of 8 already there, only the
            // last 3 are appended.
            for (auto entry = from; entry != blockParagraphs.end(); ++entry) {
                blockEntry->append(entry->first, entry->second);
            }
        }
    }
    paragraphsPublished = blockParagraphs.size();
    if (blockDone) {
        blockParagraphs.clear();
        paragraphsPublished = 0;
    }
}

bool TextModel::refuse(long long bytes)
{
    if (failed) {
        return false;
    }
    // Measured against the fixed limit, not the present capacity, so a block fails only when no
    // growth could hold it.
    if (bytes > BlockBufferSize - bufferLength) {
        fail("block " + NumService::intToString(blockIndex) + " is larger than the block buffer of " +
             NumService::longlongToString(BlockBufferSize) + " bytes");
        return false;
    }
    if (bytes <= capacity - bufferLength) {
        return true;
    }
    // At least doubles, so many small requests cause few reallocations. With 262144 bytes of
    // capacity, 262000 used and 1000 wanted, it grows to 524288.
    const long long grown = std::min(BlockBufferSize, std::max(2 * capacity, bufferLength + bytes));
    // On failure the buffer stays as it was.
    char* const larger = static_cast<char*>(std::realloc(buffer.get(), static_cast<std::size_t>(grown)));
    if (larger == nullptr) {
        fail("no memory for block " + NumService::intToString(blockIndex) + " of " +
             NumService::longlongToString(bufferLength + bytes) + " bytes");
        return false;
    }
    // realloc has already disposed of the old memory, so the pointer is let go without freeing;
    // reset alone would free it a second time.
    buffer.release();
    buffer.reset(larger);
    capacity = grown;
    return true;
}

void TextModel::failLongImagePath()
{
    fail("image path of block " + NumService::intToString(blockIndex) + " is too long");
}

void TextModel::fail(const std::string& cause)
{
    failed = true;
    failureText = cause;
    logger->print(Tag, " TextModel failed : " + cause);
}

void TextModel::addTextUnit(const std::string& text, unsigned char code, unsigned char secondCode)
{
    if (!toUnits(text.data(), text.size())) {
        return;
    }
    const long long length = 2LL * static_cast<long long>(units.size());
    // An overlong text is left out without failing the encoder, unlike an image path. The six
    // bytes include the second code, even when it is not written.
    if (length > static_cast<long long>(MaxUnit) || !reserve(6 + length)) {
        return;
    }
    putUnit(code);
    if (secondCode != 0) {
        putUnit(secondCode);
    }
    putUnit(static_cast<unsigned int>(length));
    for (const UnicodeUtil::Utf16Unit unit : units) {
        putUnit(unit);
    }
}

bool TextModel::toUnits(const char* text, std::size_t length)
{
    try {
        // Overwrites units, so a caller must be done with the previous conversion before starting
        // another.
        UnicodeUtil::utf8ToUtf16(units, text, static_cast<int>(length));
        return true;
    } catch (const std::bad_alloc& exception) {
        fail(std::string(" Exception : ") + exception.what());
        return false;
    }
}

// Advances bufferLength without checking for room; the caller's reserve must have covered it.
void TextModel::putUnit(unsigned int value)
{
    storeUnit(buffer.get() + bufferLength, value);
    bufferLength += 2;
}

void TextModel::putNumberItem(int key, int value)
{
    // The value is one binary unit, not digits: key 6 with value 10 gives 06 00 3A 00 0A 00 3B 00.
    if (reserve(8)) {
        putUnit(static_cast<unsigned int>(key));
        putUnit(ItemKeyEnd);
        putUnit(static_cast<unsigned int>(value) & MaxUnit);
        putUnit(ItemValueEnd);
    }
}

void TextModel::putTextItem(int key, const std::string& text)
{
    if (text.empty()) {
        return;
    }
    // Up to the first zero byte; ';' would end the value early for a reader.
    if (!failed && 6 + 2 * static_cast<long long>(text.size()) <= capacity - bufferLength) {
        // Room for every byte: one pass, no count ahead.
        char* const start = buffer.get() + bufferLength;
        storeUnit(start, static_cast<unsigned int>(key));
        storeUnit(start + 2, ItemKeyEnd);
        char* at = start + 4;
        for (const char c : text) {
            const unsigned char byte = static_cast<unsigned char>(c);
            if (byte == 0) {
                break;
            }
            if (byte != ';') {
                // Bytes are not decoded as UTF-8: each one from 0x80 up becomes a unit of its own
                // with the high byte set, so 0xE9 is stored as 0xFFE9.
                storeUnit(at, byte < 0x80 ? byte : 0xFF00U | byte);
                at += 2;
            }
        }
        storeUnit(at, ItemValueEnd);
        // Counts what was really written, as dropped bytes make it less than the room checked for:
        // "a;b" was checked for 12 bytes and takes 10.
        bufferLength += (at + 2) - start;
        return;
    }
    const char* const begin = text.data();
    const char* const zero = static_cast<const char*>(std::memchr(begin, '\0', text.size()));
    const char* const end = zero != nullptr ? zero : begin + text.size();
    // The exact number of units the loop below writes, 2 for "a;b", so the buffer is grown, or the
    // block refused, only for bytes that are really stored.
    const long long kept = static_cast<long long>((end - begin) - std::count(begin, end, ';'));
    if (!reserve(6 + 2 * kept)) {
        return;
    }
    char* at = buffer.get() + bufferLength;
    storeUnit(at, static_cast<unsigned int>(key));
    storeUnit(at + 2, ItemKeyEnd);
    at += 4;
    for (const char* c = begin; c != end; ++c) {
        const unsigned char byte = static_cast<unsigned char>(*c);
        if (byte != ';') {
            storeUnit(at, byte < 0x80 ? byte : 0xFF00U | byte);
            at += 2;
        }
    }
    storeUnit(at, ItemValueEnd);
    bufferLength += 6 + 2 * kept;
}

void TextModel::putLengthItem(int key, double value, int sizeUnit)
{
    char longText[LengthTextSize];
    const char* text = longText;
    int size = 0;
    // Books use a handful of lengths over and over: each is printed once.
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    // The shift leaves five bits, 0 to 31, one for each place in the table. Two lengths on the
    // same place replace each other.
    LengthText& known = lengthTexts[(bits * 0x9E3779B97F4A7C15ULL) >> 59];
    // The size check is needed because 0.0 has all bits zero, just like a place not used yet.
    if (known.size > 0 && known.bits == bits) {
        text = known.text;
        size = known.size;
    } else {
        size = formatLength(value, longText);
        // A text too long for the place is not kept and is printed anew each time.
        if (size <= static_cast<int>(sizeof known.text)) {
            known.bits = bits;
            known.size = static_cast<unsigned char>(size);
            std::memcpy(known.text, longText, static_cast<std::size_t>(size));
        }
    }
    // Eight bytes for key, ':', unit and ';' besides the digits: 12.5 takes 8 + 8 = 16.
    if (!reserve(8 + 2LL * size)) {
        return;
    }
    char* at = buffer.get() + bufferLength;
    storeUnit(at, static_cast<unsigned int>(key));
    storeUnit(at + 2, ItemKeyEnd);
    at += 4;
    for (int i = 0; i < size; ++i, at += 2) {
        storeUnit(at, static_cast<unsigned char>(text[i]));
    }
    // The unit follows the last digit directly, with no separator, as the last value before ';'.
    storeUnit(at, static_cast<unsigned int>(sizeUnit) & MaxUnit);
    storeUnit(at + 2, ItemValueEnd);
    bufferLength += 8 + 2LL * size;
}
