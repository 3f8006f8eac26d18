// The layout saved beside the parse cache: a later open with the same reading
// area, platform, font and book loads it instead of parsing, and tells the
// host exactly what a parse would; anything else about the file makes the
// open paginate as before.
#include "core/parse/pipeline/BookParseWorkService.h"

#include "core/foundation/model/Position.h"
#include "core/parse/cache/BookLayoutCacheService.h"
#include "core/parse/entry/BookDataService.h"
#include "core/parse/host/ParseResult.h"
#include "tests/core/parse/pipeline/PipelineFixture.h"
#include "tests/support/CapturingLogger.h"
#include "tests/support/MixedBook.h"
#include "tests/support/ModelSnapshot.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <chrono>
#include <fstream>

namespace fs = std::filesystem;

namespace {

constexpr int Blocks = 13;

long long positionOf(int block, int paragraph, int element)
{
    return Position::makeStaticNumber(block, paragraph, element);
}

// Chapters with anchors, links into other chapters and a chapter the spine
// names twice (its anchors are recorded by two blocks).
std::unique_ptr<PipelineBook> makeBook()
{
    auto book = std::make_unique<PipelineBook>(Blocks - 1);
    for (int n = 0; n < Blocks - 1; n += 3) {
        book->writeChapter(n, PipelineBook::defaultParagraphs(n),
                           "<a href=\"c" + std::to_string((n + 5) % (Blocks - 1)) + ".xhtml#p3\">on</a>"
                           "<a href=\"http://example.org/x\">out</a>");
    }
    book->names.push_back("c2.xhtml");
    book->setContent(book->names);
    return book;
}

// A new host for the next open; the model and the files stay.
void freshClient(PipelineBook& book)
{
    book.client = std::make_unique<ObservingClient>(book.book, book.folder.file("cache"));
}

std::vector<std::string> seen(PipelineBook& book)
{
    std::vector<std::string> lines = modelSnapshot(&book.book);
    for (const std::string& line : clientSnapshot(book.client->fake)) {
        lines.push_back(line);
    }
    lines.push_back("information " + book.information);
    return lines;
}

void forgetParseFiles(PipelineBook& book)
{
    book.reopen();
    fs::remove_all(book.folder.file("cache"));
    fs::create_directories(book.folder.file("cache"));
    freshClient(book);
}

// What a first open of the book (no parse files yet) from start tells the
// host. The parse files are gone again afterwards.
std::vector<std::string> firstOpenOf(PipelineBook& book, long long start,
                                     const std::function<void(ObservingClient&)>& setup = nullptr,
                                     PlatformType platform = Mac)
{
    forgetParseFiles(book);
    if (setup) {
        setup(*book.client);
    }
    EXPECT_EQ(book.run(start, true, nullptr, platform), ParseResult::Success) << book.information;
    std::vector<std::string> lines = seen(book);
    forgetParseFiles(book);
    return lines;
}

std::string layoutPath(PipelineBook& book)
{
    return BookLayoutCacheService::layoutPath(book.cachePath());
}

// The file's time, set an hour back so that any later write shows.
fs::file_time_type age(const std::string& path)
{
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1));
    return fs::last_write_time(path);
}

// Whether a run since the last call loaded the saved layout.
bool loadedLayout(ScopedCapturingLogger& capture)
{
    const bool loaded = capture.log().count("layout loaded") > 0;
    capture.log().clear();
    return loaded;
}

std::uint32_t uint32At(const std::string& bytes, std::size_t offset)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = value << 8 | static_cast<unsigned char>(bytes[offset + static_cast<std::size_t>(i)]);
    }
    return value;
}

void putUint32(std::string& bytes, std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        bytes[offset + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i) & 0xff);
    }
}

std::uint32_t checksum(const std::string& bytes)
{
    return static_cast<std::uint32_t>(
        crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// The saved layout in its pieces: the header, the key and each block's part.
struct LayoutParts {
    std::string header;
    std::string key;
    std::vector<std::string> parts;
};

LayoutParts readLayout(const std::string& path)
{
    const std::string bytes = TempDir::read(path);
    LayoutParts layout;
    layout.header = bytes.substr(0, 20);
    layout.key = bytes.substr(20, uint32At(bytes, 8));
    const std::uint32_t blocks = uint32At(bytes, 12);
    std::size_t index = 20 + layout.key.size();
    std::size_t part = index + 8 * std::size_t{blocks};
    for (std::uint32_t block = 0; block < blocks; ++block, index += 8) {
        layout.parts.push_back(bytes.substr(part, uint32At(bytes, index)));
        part += layout.parts.back().size();
    }
    return layout;
}

// Writes the pieces back with an index and checksums that fit them: only
// the content can tell a change is wrong.
void writeLayout(const std::string& path, const LayoutParts& layout)
{
    std::string head = layout.key;
    for (const std::string& part : layout.parts) {
        head += std::string(8, '\0');
        putUint32(head, head.size() - 8, static_cast<std::uint32_t>(part.size()));
        putUint32(head, head.size() - 4, checksum(part));
    }
    std::string header = layout.header;
    putUint32(header, 8, static_cast<std::uint32_t>(layout.key.size()));
    putUint32(header, 16, checksum(head));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << header << head;
    for (const std::string& part : layout.parts) {
        out << part;
    }
}

void mendLayout(const std::string& path, const std::function<void(LayoutParts&)>& change)
{
    LayoutParts layout = readLayout(path);
    change(layout);
    writeLayout(path, layout);
}

// The first page's start in a block's part: its page count, then per page
// its number, block, paragraph and element.
constexpr std::size_t FirstPageBlock = 8;

} // namespace

TEST(BookParseWorkLayoutTest, ASecondOpenLoadsTheLayoutAndTellsTheHostWhatAParseFromItsStartWould)
{
    // The layout comes from an open that started in block 5; the later opens
    // start elsewhere, so both passes' anchor maps and image lists are rebuilt.
    ScopedCapturingLogger capture;
    for (const long long start : {0LL, positionOf(0, 30, 2), positionOf(3, 10, 4), positionOf(5, 0, 0),
                                  positionOf(12, 5, 0), positionOf(40, 0, 0)}) {
        const std::string name = "start " + std::to_string(start);
        const auto book = makeBook();
        const std::vector<std::string> reference = firstOpenOf(*book, start);
        ASSERT_EQ(book->run(positionOf(5, 7, 0), true), ParseResult::Success) << name;
        ASSERT_TRUE(fs::exists(layoutPath(*book))) << name;
        // Kept as they are: the layout is made for this very parse cache file.
        const auto data = fs::last_write_time(book->dataPath("a_"));
        const auto cache = fs::last_write_time(book->cachePath());
        const auto layout = fs::last_write_time(layoutPath(*book));
        // Any chapter parsed now would come out empty.
        fs::remove_all(book->prefix);

        book->reopen();
        freshClient(*book);
        // The blocks whose paragraphs the parse cache has filled in when the page is reported.
        std::vector<int> withParagraphs;
        book->client->onFinishPart = [&book, &withParagraphs] {
            BookModel* model = book->model();
            std::lock_guard<std::mutex> lock(model->getTableLock());
            for (const auto& [block, paragraphs] : *model->getAddressTable()) {
                if (!paragraphs.empty()) {
                    withParagraphs.push_back(block);
                }
            }
        };
        capture.log().clear();
        ASSERT_EQ(book->run(start, true), ParseResult::Success) << name << ": " << book->information;
        EXPECT_EQ(firstDifference(reference, seen(*book)), "") << name;
        // The page was reported once the blocks from the start block to the
        // page's were filled in, the rest came after.
        const int startBlock = start / Position::IndexBase < Blocks ? static_cast<int>(start / Position::IndexBase) : 0;
        const std::vector<int>& filled = book->client->startedAtFinishPart;
        ASSERT_FALSE(filled.empty()) << name;
        EXPECT_EQ(filled.front(), startBlock) << name;
        EXPECT_EQ(filled.back() - filled.front() + 1, static_cast<int>(filled.size())) << name;
        const int pageBlock = book->client->fake.finishPartCalls()[0].handle.blockIndex;
        EXPECT_LE(filled.back(), pageBlock + 1) << name;
        // Only the blocks from the start block to the page's were read from
        // the layout and the parse cache before the page was reported.
        std::vector<int> readBlocks;
        for (int block = startBlock; block <= pageBlock; ++block) {
            readBlocks.push_back(block);
        }
        EXPECT_EQ(withParagraphs, readBlocks) << name;
        EXPECT_EQ(capture.log().count("page found after filling " + std::to_string(readBlocks.size()) + " of " +
                                      std::to_string(Blocks) + " blocks from the layout"),
                  1u) << name;
        EXPECT_TRUE(loadedLayout(capture)) << name;
        EXPECT_EQ(book->handler.calls, 3) << name << ": the table of contents is built on every first open";
        EXPECT_EQ(fs::last_write_time(book->dataPath("a_")), data) << name;
        EXPECT_EQ(fs::last_write_time(book->cachePath()), cache) << name;
        EXPECT_EQ(fs::last_write_time(layoutPath(*book)), layout) << name << ": a loaded layout is not saved again";
    }
}

TEST(BookParseWorkLayoutTest, AnotherReadingAreaPlatformOrFontPaginatesAgainAndServesTheNextOpen)
{
    struct Case {
        const char* name;
        std::function<void(ObservingClient&)> change;
        PlatformType platform;
    };
    const Case cases[] = {
        {"text size", [](ObservingClient& client) { client.fake.area().fontSize += 2; }, Mac},
        {"line width", [](ObservingClient& client) { client.fake.area().readWidth -= 40; }, Mac},
        {"line space", [](ObservingClient& client) { client.fake.area().lineSpace = 20; }, Mac},
        {"platform", [](ObservingClient&) {}, Windows},
        {"reading font", [](ObservingClient& client) { client.extraWidth = 1; }, Mac},
    };
    const long long start = positionOf(4, 3, 0);
    ScopedCapturingLogger capture;
    for (const Case& c : cases) {
        const auto book = makeBook();
        const std::vector<std::string> reference = firstOpenOf(*book, start, c.change, c.platform);
        ASSERT_EQ(book->run(start, true), ParseResult::Success) << c.name;
        book->reopen();
        freshClient(*book);
        c.change(*book->client);
        capture.log().clear();
        ASSERT_EQ(book->run(start, true, nullptr, c.platform), ParseResult::Success) << c.name;
        EXPECT_FALSE(loadedLayout(capture)) << c.name << ": paginated again";
        EXPECT_EQ(firstDifference(reference, seen(*book)), "") << c.name;

        // The new layout is the one kept now.
        fs::remove_all(book->prefix);
        book->reopen();
        freshClient(*book);
        c.change(*book->client);
        ASSERT_EQ(book->run(start, true, nullptr, c.platform), ParseResult::Success) << c.name;
        EXPECT_TRUE(loadedLayout(capture)) << c.name;
        EXPECT_EQ(firstDifference(reference, seen(*book)), "") << c.name;
    }
}

TEST(BookParseWorkLayoutTest, ADamagedOrStaleLayoutIsIgnoredAndReplaced)
{
    struct Case {
        const char* name;
        std::function<void(PipelineBook&)> spoil;
        bool replaced;
    };
    const auto edit = [](PipelineBook& book, const std::function<void(std::string&)>& change) {
        std::string bytes = TempDir::read(layoutPath(book));
        change(bytes);
        std::ofstream(layoutPath(book), std::ios::binary | std::ios::trunc) << bytes;
    };
    const Case cases[] = {
        {"cut short", [&](PipelineBook& b) { edit(b, [](std::string& s) { s.resize(s.size() - 5); }); }, true},
        {"empty", [&](PipelineBook& b) { edit(b, [](std::string& s) { s.clear(); }); }, true},
        {"a flipped byte", [&](PipelineBook& b) { edit(b, [](std::string& s) { s[s.size() - 9] ^= 0x10; }); }, true},
        {"bytes appended", [&](PipelineBook& b) { edit(b, [](std::string& s) { s += "xy"; }); }, true},
        {"another magic", [&](PipelineBook& b) { edit(b, [](std::string& s) { s[0] = 'X'; }); }, true},
        {"another format version", [&](PipelineBook& b) { edit(b, [](std::string& s) { putUint32(s, 4, BookLayoutCacheService::FormatVersion + 1); }); },
         true},
        {"a key that is not this open's, checksum mended",
         [](PipelineBook& b) { mendLayout(layoutPath(b), [](LayoutParts& l) { l.key[4] ^= 1; }); }, true},
        {"a page start in another block, checksum mended",
         [](PipelineBook& b) {
             mendLayout(layoutPath(b), [](LayoutParts& l) { putUint32(l.parts[0], FirstPageBlock, 9); });
         },
         true},
        {"a count beyond the part, checksum mended",
         [](PipelineBook& b) {
             mendLayout(layoutPath(b), [](LayoutParts& l) { putUint32(l.parts[0], 0, 0x7fffffff); });
         },
         true},
        {"bytes appended to a part, checksum mended",
         [](PipelineBook& b) { mendLayout(layoutPath(b), [](LayoutParts& l) { l.parts[0] += "xy"; }); }, true},
        {"every block's page count 0 with its pages still listed, checksum mended",
         [](PipelineBook& b) {
             mendLayout(layoutPath(b), [](LayoutParts& l) {
                 // A count entry: page INT_MAX, the count, then paragraph and element 0.
                 const std::string countPage("\xff\xff\xff\x7f", 4);
                 int counts = 0;
                 for (std::string& part : l.parts) {
                     for (std::size_t at = part.find(countPage); at != std::string::npos;
                          at = part.find(countPage, at + 16)) {
                         ASSERT_GT(uint32At(part, at + 4), 0u);
                         ASSERT_EQ(part.compare(at + 8, 8, std::string(8, '\0')), 0);
                         putUint32(part, at + 4, 0);
                         ++counts;
                     }
                 }
                 EXPECT_EQ(counts, Blocks);
             });
         },
         true},
        {"another block count, checksum mended",
         [](PipelineBook& b) {
             mendLayout(layoutPath(b), [](LayoutParts& l) { l.parts.push_back(l.parts.back()); });
         },
         true},
        {"a block's part cut short", [](PipelineBook& b) {
             mendLayout(layoutPath(b), [](LayoutParts& l) { l.parts[3].resize(l.parts[3].size() - 4); });
         }, true},
        {"a parse cache written since", [](PipelineBook& b) { age(b.cachePath()); }, true},
        {"a folder in its place",
         [](PipelineBook& b) {
             fs::remove(layoutPath(b));
             fs::create_directory(layoutPath(b));
         },
         false},
    };
    ScopedCapturingLogger capture;
    for (const Case& c : cases) {
        const auto book = makeBook();
        const std::vector<std::string> reference = firstOpenOf(*book, 0);
        ASSERT_EQ(book->run(positionOf(6, 0, 0), true), ParseResult::Success) << c.name;
        c.spoil(*book);
        book->reopen();
        freshClient(*book);
        ASSERT_EQ(book->run(0, true), ParseResult::Success) << c.name << ": " << book->information;
        // Paginated again: the page came once block 0 was, before block 1.
        EXPECT_TRUE(book->client->pagedAtFinishPart(0)) << c.name;
        EXPECT_FALSE(book->client->pagedAtFinishPart(1)) << c.name << ": paginated again";
        EXPECT_EQ(firstDifference(reference, seen(*book)), "") << c.name;
        if (!c.replaced) {
            continue;
        }
        fs::remove_all(book->prefix);
        book->reopen();
        freshClient(*book);
        capture.log().clear();
        ASSERT_EQ(book->run(0, true), ParseResult::Success) << c.name;
        EXPECT_TRUE(loadedLayout(capture)) << c.name << ": the layout saved afresh serves";
        EXPECT_EQ(firstDifference(reference, seen(*book)), "") << c.name;
    }
}

TEST(BookParseWorkLayoutTest, DamageInABlockReadAfterTheStartBlockIsFoundBeforeUseAndTheBookPaginatedAgain)
{
    // The open starts in block 5. A damaged part of the start block is found
    // before the reader's page; one after it or before the start block is
    // read after the page was reported from the layout, and found before it
    // reaches the model: the run paginates the book as without a layout and
    // reports no second page.
    struct Case {
        const char* name;
        int damaged;
        bool pageFromLayout;
    };
    const Case cases[] = {
        {"the start block", 5, false},
        {"the block after it", 6, true},
        {"the last block", Blocks - 1, true},
        {"a block before the start block", 2, true},
    };
    const long long start = positionOf(5, 0, 0);
    ScopedCapturingLogger capture;
    for (const Case& c : cases) {
        const auto book = makeBook();
        const std::vector<std::string> reference = firstOpenOf(*book, start);
        ASSERT_EQ(book->run(positionOf(8, 0, 0), true), ParseResult::Success) << c.name;
        mendLayout(layoutPath(*book), [&c](LayoutParts& l) {
            std::string& part = l.parts[static_cast<std::size_t>(c.damaged)];
            ASSERT_GT(uint32At(part, 0), 0u) << "the part lists a page";
            putUint32(part, FirstPageBlock, static_cast<std::uint32_t>(c.damaged + 1));
        });
        book->reopen();
        freshClient(*book);
        capture.log().clear();
        ASSERT_EQ(book->run(start, true), ParseResult::Success) << c.name << ": " << book->information;
        EXPECT_EQ(capture.log().count("layout damaged in block " + std::to_string(c.damaged)), 1u) << c.name;
        EXPECT_EQ(capture.log().count("page found after filling 1 of"), c.pageFromLayout ? 1u : 0u) << c.name;
        EXPECT_FALSE(loadedLayout(capture)) << c.name;
        // One page reported, and the model as a first open leaves it.
        EXPECT_EQ(firstDifference(reference, seen(*book)), "") << c.name;

        // The layout the run saved serves the next open.
        fs::remove_all(book->prefix);
        book->reopen();
        freshClient(*book);
        ASSERT_EQ(book->run(start, true), ParseResult::Success) << c.name;
        EXPECT_TRUE(loadedLayout(capture)) << c.name;
        EXPECT_EQ(firstDifference(reference, seen(*book)), "") << c.name;
    }
}

TEST(BookParseWorkLayoutTest, OnlyARunThatPaginatedEveryBlockLeavesALayout)
{
    PipelineBook book(10);
    ASSERT_EQ(book.run(positionOf(4, 0, 0), true), ParseResult::Success);
    ASSERT_TRUE(fs::exists(layoutPath(book)));

    // Block data written anew makes the old layout go, and a cancelled run
    // saves none.
    {
        std::fstream file(book.cachePath(), std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(36);
        file.write("\x01\x00\x00\x00", 4);
    }
    book.writeChapter(7, 20, TriggerCharacter);
    book.reopen();
    BookModel* model = book.model();
    book.client->trigger = [model] { model->setOver(true); };
    ASSERT_EQ(book.run(positionOf(4, 0, 0), true), ParseResult::Cancelled);
    EXPECT_FALSE(fs::exists(layoutPath(book)));
    EXPECT_FALSE(fs::exists(book.cachePath()));

    // A re-layout keeps the layout of the area it was made for.
    book.client->trigger = nullptr;
    book.reopen();
    ASSERT_EQ(book.run(0, true), ParseResult::Success);
    book.client->fake.area().fontSize = 26;
    ASSERT_EQ(book.run(0, false), ParseResult::Success);
    const std::vector<std::string> relaidOut = modelSnapshot(&book.book);
    book.reopen();
    freshClient(book);
    book.client->fake.area().fontSize = 26;
    ScopedCapturingLogger capture;
    ASSERT_EQ(book.run(0, true), ParseResult::Success);
    EXPECT_TRUE(loadedLayout(capture));
    EXPECT_EQ(firstDifference(relaidOut, modelSnapshot(&book.book)), "");
}

TEST(BookParseWorkLayoutTest, AHugeFirstChapterIsReportedBeforeTheNextChapterIsParsed)
{
    PipelineBook book(4, [](int block) { return block == 0 ? 3000 : 20; });
    ASSERT_EQ(book.run(0, true), ParseResult::Success);
    const int last = book.pageCount(0) - 1;
    ASSERT_GT(last, 50);
    for (const long long start : {0LL, book.pageStart(0, last) + 3}) {
        book.reopen();
        freshClient(book);
        fs::remove(layoutPath(book));
        ASSERT_EQ(book.run(start, true), ParseResult::Success);
        const auto calls = book.client->fake.finishPartCalls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].handle.blockIndex, 0);
        EXPECT_EQ(calls[0].handle.pageIndex, start == 0 ? 0 : last);
        EXPECT_TRUE(book.client->pagedAtFinishPart(0));
        EXPECT_FALSE(book.client->pagedAtFinishPart(1));
    }
}

TEST(BookParseWorkLayoutTest, AReLayoutAfterALoadedLayoutStylesTheBookAsAfterAParse)
{
    // The style sheets are read only when a run parses; a re-layout after an
    // open that loaded its pages must still find them.
    TempDir folder;
    const std::string path = generatedEpub(folder.file("mixed.epub"));
    const auto relayout = [&path](const std::string& cacheFolder, int opens) {
        Book book;
        book.bookId = "layout-relayout";
        book.path = path;
        FakeClientService client(book, cacheFolder);
        std::vector<std::string> lines;
        for (int open = 0; open < opens; ++open) {
            BookDataService facade(&book, std::string(), &client, false);
            EXPECT_EQ(facade.parse(0, true, Mac, nullptr), ParseResult::Success);
            if (open + 1 == opens) {
                client.area().fontSize = 24;
                EXPECT_EQ(facade.parse(0, false, Mac, nullptr), ParseResult::Success);
                lines = modelSnapshot(&book);
            }
            facade.clear();
        }
        return lines;
    };
    TempDir parsed;
    TempDir loaded;
    EXPECT_EQ(firstDifference(relayout(parsed.path(), 1), relayout(loaded.path(), 2)), "");
}
