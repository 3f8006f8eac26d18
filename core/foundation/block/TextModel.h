#pragma once

#include "core/foundation/block/ParagraphAddresses.h"
#include "core/foundation/block/PerBlock.h"
#include "core/foundation/text/UnicodeUtil.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class AppLogger;
class CachedMemory;
class TextStyle;

// Encodes the content files of one parse pass into block data: one block at a
// time in a fixed buffer, appended to the pass's data file when the block is
// complete, with the block's address and length and every paragraph's offset
// recorded in the book model's tables. The byte format is described in
// BLOCK_FORMAT.md beside this file; the reading engine and the paginator rely
// on it, so any change there is a change of the format.
//
// Nothing is ever written past the buffer and nothing is cut to fit. A block
// that does not fit, an entry whose fields cannot hold its values, or a data
// file that does not take a block makes the encoder fail: it writes nothing
// more, flush() answers false and the run that owns it has to fail. Recorded
// addresses and lengths therefore always match the bytes in the file.
class TextModel {
public:
    // block -> offset of the block in the data file, and block -> its length
    typedef std::map<int, long long> BlockTable;
    // block -> (paragraph -> offset of the paragraph inside the block)
    typedef PerBlock<ParagraphAddresses> ParagraphTable;

    // The largest block; the buffer starts small and grows towards it only for
    // a block that needs it, so a pass touches no more memory than its largest block.
    static constexpr long long BlockBufferSize = 52428800;
    static constexpr long long InitialBufferSize = 256 * 1024;
    // The longest text entry: even, and readable as a signed 16-bit length.
    static constexpr int MaxTextEntryBytes = 32766;

    // The tables are the book model's and must outlive the encoder; entries are
    // only written through, never added (the pipeline creates them). A
    // block's paragraphs reach addressTable whole when the block is flushed
    // (or as far as published, see publishWritten); they, the block's address
    // (at beginBlock) and its
    // length (once flushed) are written under tableLock when there is one:
    // queries read the tables while later blocks are encoded. writtenTable
    // (null: the encoder publishes nothing early) receives the bytes of an
    // unfinished block already in the file.
    TextModel(BlockTable* blockAddressTable, BlockTable* blockLengthTable, ParagraphTable* addressTable,
              const std::string& dataFileName, std::mutex* tableLock = nullptr,
              BlockTable* writtenTable = nullptr);
    virtual ~TextModel();
    TextModel(const TextModel&) = delete;
    TextModel& operator=(const TextModel&) = delete;

    // Starts the block; returns its address in the data file.
    long long beginBlock(int blockIndex);
    // Records where the paragraph starts; the first start of an index wins.
    void beginParagraph(long long paragraphIndex);
    void endParagraph() {}
    void beginTextType(unsigned char kind);
    void endTextTypeOver(unsigned char kind);
    // All pieces (UTF-8) as one run of text; nothing for an empty list.
    void addText(const std::vector<std::string>& pieces);
    // The flag is kept for the book reader's call and has no effect.
    void addImage(int imageNumber, const std::string& path, bool);
    void addTextStyle(const TextStyle* style);
    // Both return the new buffer length.
    long long addIsExistAttribute(bool another);
    long long addAttribute(unsigned int id, unsigned int value);
    // The unit code, the second code unless it is 0, the text's byte length as
    // UTF-16 and its units. Nothing for a text longer than one unit can count.
    void addTextUnit(const std::string& text, unsigned char code, unsigned char secondCode);
    // Appends the block to the data file and records its length and its
    // paragraphs; false when the encoder has failed.
    bool flush();
    // Appends what the unfinished block holds so far to the data file and
    // records its paragraphs so far and its bytes in the file in the written
    // table, so that its first pages can be read before the block is done.
    // The record stays one run of bytes: flush appends only the rest. False
    // when the encoder has failed or has no written table.
    bool publishWritten();
    bool canPublish() const { return writtenTable != nullptr && !failed; }

    bool isFailed() const { return failed; }
    // A short cause for the run's information text; empty while not failed.
    const std::string& getFailureText() const { return failureText; }

private:
    // Hands the block's paragraphs not handed yet to its entry in
    // addressTable; the last time for the block when blockDone. tableLock held.
    void publishParagraphs(bool blockDone);
    // Appends the block's bytes not appended yet; false (the encoder failed) when they are not all in.
    bool appendUnwritten();
    // Before nextBlock begins: when the current block was published in part
    // (it is begun again) the queries forget that part, whose bytes stay in
    // the file unnamed; nextBlock has nothing written yet either.
    void withdrawPublished(int nextBlock);
    // Sets the block's entry in table, when it has one.
    void record(BlockTable& table, long long value);
    // tableLock held, or nothing when there is none.
    std::unique_lock<std::mutex> lockTables();
    // True when bytes more fit into the buffer; fails the encoder otherwise.
    bool reserve(long long bytes)
    {
        return !failed && bytes <= capacity - bufferLength ? true : refuse(bytes);
    }
    // reserve's answer when the bytes do not fit the buffer as it is: grows it
    // while the block stays within BlockBufferSize, fails the encoder beyond.
    bool refuse(long long bytes);
    void fail(const std::string& cause);
    void failLongImagePath();
    // Converts UTF-8 into units, failing the encoder when memory runs out.
    bool toUnits(const char* text, std::size_t length);
    void putUnit(unsigned int value);
    void putNumberItem(int key, int value);
    void putTextItem(int key, const std::string& text);
    void putLengthItem(int key, double value, int sizeUnit);
    // The number fields of a style an entry encodes.
    using StyleNumbers = std::array<int, 14>;
    // Writes the entry of a style written before again, found at place by
    // what it encodes; false when the entry there encodes something else.
    bool putKnownStyle(const TextStyle& style, std::size_t place, const StyleNumbers& numbers);


    // Grown by realloc, which moves large blocks by remapping their pages
    // rather than copying them.
    std::unique_ptr<char, void (*)(void*)> buffer;
    long long capacity = InitialBufferSize;
    long long bufferLength = 0;
    int blockIndex = 0;
    BlockTable* blockAddressTable;
    BlockTable* blockLengthTable;
    ParagraphTable* addressTable;
    std::mutex* tableLock;
    // The current block's entry in addressTable, and its paragraphs until the
    // block is flushed.
    ParagraphAddresses* blockEntry = nullptr;
    ParagraphAddresses blockParagraphs;
    BlockTable* writtenTable;
    // Bytes of the current block in the file, and its paragraphs in its entry.
    long long bytesPublished = 0;
    std::size_t paragraphsPublished = 0;
    std::unique_ptr<CachedMemory> cachedMemory;
    std::string dataFileName;
    AppLogger* logger;
    // Recently printed lengths by their bits; size 0 marks an empty entry.
    struct LengthText {
        std::uint64_t bits = 0;
        unsigned char size = 0;
        char text[23];
    };
    // Indexed by the top five bits of a multiplicative hash.
    std::array<LengthText, 32> lengthTexts{};
    // Reused for every conversion, so text runs allocate only while it grows.
    UnicodeUtil::Utf16String units;
    bool failed = false;
    std::string failureText;
    // The entries of styles written before, with what they encode: a chapter
    // uses a handful of styles for its runs and paragraphs over and over.
    struct StyleEntries;
    std::unique_ptr<StyleEntries> knownStyles;
};
