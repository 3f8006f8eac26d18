// Whole books parsed through the parse entry: every recorded page start names
// an element that exists in the block data the same parse wrote, counted as
// the reading engine counts them, and the model's block addresses describe the
// data files exactly. So do the pages of a re-layout from inside a block,
// whose page 0 begins at the reader's place with the block's earlier pages
// below it, and whose pages come out the same whether it began reading the
// block at a resume point or at the block's start. A second open loads the layout the first open saved and
// tells the host exactly what a first open from the same place tells it, even
// when the first open started elsewhere. A first open from block 0 on several
// threads tells and writes what one pass does.
#include "core/foundation/model/Book.h"
#include "core/foundation/model/BookModel.h"
#include "core/foundation/model/Position.h"
#include "core/parse/cache/BookLayoutCacheService.h"
#include "core/parse/entry/BookDataService.h"
#include "core/parse/host/BookParserFinishedData.h"
#include "core/parse/host/ParseResult.h"
#include "core/parse/pipeline/BookParseWorkService.h"
#include "tests/support/BlockDataDecoder.h"
#include "tests/support/CapturingLogger.h"
#include "tests/support/Corpus.h"
#include "tests/support/FakeClientService.h"
#include "tests/support/MixedBook.h"
#include "tests/support/ModelSnapshot.h"
#include "tests/support/SourceFiles.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZipFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>
#include "tests/support/SourceFiles.h"

namespace fs = std::filesystem;

namespace {

std::string templatePath()
{
    return SourceFiles::xhtmlTemplate();
}

// Mismatches of one parse, reported together (a systematic fault would
// otherwise print thousands of lines).
class Findings {
public:
    void add(const std::string& text) { texts.push_back(text); }
    std::string report() const
    {
        std::string text = std::to_string(texts.size()) + " mismatches";
        for (std::size_t i = 0; i < texts.size() && i < 30; ++i) {
            text += "\n  " + texts[i];
        }
        return text;
    }
    bool empty() const { return texts.empty(); }

private:
    std::vector<std::string> texts;
};

std::string at(int block, int page, const Position& start)
{
    return "block " + std::to_string(block) + " page " + std::to_string(page) + " (" +
           std::to_string(start.getBlockIndex()) + "," + std::to_string(start.getParagraphIndex()) + "," +
           std::to_string(start.getElementIndex()) + ")";
}

// Every data file is the records of its blocks one after the other, nothing
// before, between or after them.
void checkDataFiles(BookModel& model, Findings& findings)
{
    std::map<std::string, std::vector<std::tuple<long long, long long, int>>> records;
    for (int block = 0; block < model.getBlockCount(); ++block) {
        const auto file = model.getBlockIndexDataFileMap()->find(block);
        const auto address = model.getBlockAddressTable()->find(block);
        const auto length = model.getBlockDataLengthTable()->find(block);
        if (file == model.getBlockIndexDataFileMap()->end() || address == model.getBlockAddressTable()->end() ||
            length == model.getBlockDataLengthTable()->end()) {
            findings.add("block " + std::to_string(block) + " has no data file, address or length");
            continue;
        }
        records[file->second].emplace_back(address->second, length->second, block);
    }
    for (auto& [file, blocks] : records) {
        std::sort(blocks.begin(), blocks.end());
        long long end = 0;
        for (const auto& [address, length, block] : blocks) {
            if (address != end || length < 0) {
                findings.add("block " + std::to_string(block) + " at " + std::to_string(address) + " length " +
                             std::to_string(length) + ", the previous record ends at " + std::to_string(end));
            }
            end = address + length;
        }
        std::error_code error;
        const auto size = fs::file_size(file, error);
        if (error || static_cast<long long>(size) != end) {
            findings.add(file + " holds " + (error ? "nothing" : std::to_string(size)) + " bytes, its records end at " +
                         std::to_string(end));
        }
    }
}

void checkBlock(BookModel& model, int block, Findings& findings)
{
    const std::string name = "block " + std::to_string(block);
    const std::string& file = model.getBlockIndexDataFileMap()->at(block);
    const long long length = model.getBlockDataLengthTable()->at(block);
    const std::string data = BlockDataDecoder::readBlock(file, model.getBlockAddressTable()->at(block), length);
    if (static_cast<long long>(data.size()) != length) {
        findings.add(name + ": " + std::to_string(data.size()) + " of " + std::to_string(length) + " bytes read");
        return;
    }
    const ParagraphAddresses& paragraphs = model.getAddressTable()->at(block);
    const std::vector<std::string> events = BlockDataDecoder::decode(data, paragraphs);
    if (!events.empty() && events.back().rfind("error", 0) == 0) {
        findings.add(name + ": " + events.back());
        return;
    }
    // Counting tells containers by the paragraph's own kind-begin.
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (events[i].rfind("paragraph ", 0) == 0 &&
            (i + 1 == events.size() || events[i + 1].rfind("begin ", 0) != 0)) {
            findings.add(name + ": " + events[i] + " does not begin with its kind");
        }
    }
    const auto thumbnails = model.getBlockIndexImageThumbnailSizeMap()->find(block);
    const auto shown = [&model, thumbnails](unsigned int image) {
        return thumbnails != model.getBlockIndexImageThumbnailSizeMap()->end() &&
               thumbnails->second.count(static_cast<int>(image)) != 0;
    };
    const std::map<long long, long long> counts = BlockDataDecoder::elementCounts(data, paragraphs, shown);

    const BookModel::PageMap& pages = model.getBlockPageIndexMap()->at(block);
    const auto total = pages.find(BookModel::BlockTotalPageCount);
    // A block without any element makes no page (a spine entry naming no file).
    if (total != pages.end() && total->second.getBlockIndex() == 0 && pages.size() == 1 && events.empty()) {
        return;
    }
    // Pages below 0 come before a re-layout's page 0.
    const int first = model.firstPageOf(block);
    if (model.isHeadPending(block)) {
        findings.add(name + ": the pages before page 0 never came");
    }
    if (total == pages.end() || total->second.getBlockIndex() < 1 ||
        pages.size() != static_cast<std::size_t>(total->second.getBlockIndex() - first) + 1) {
        findings.add(name + ": " + std::to_string(pages.size()) + " page map entries do not match its page count");
        return;
    }
    const Position* previous = nullptr;
    int expectedPage = first;
    for (const auto& [page, start] : pages) {
        if (page == BookModel::BlockTotalPageCount) {
            break;
        }
        const std::string where = at(block, page, start);
        if (page != expectedPage++) {
            findings.add(where + ": pages are not numbered on from " + std::to_string(first));
        }
        if (start.getBlockIndex() != block || start.getCurrentNumber() != Position::makeStaticNumber(
                                                                              block, start.getParagraphIndex(),
                                                                              start.getElementIndex())) {
            findings.add(where + " is not a place in the block");
            continue;
        }
        if (page == first && (start.getParagraphIndex() != 0 || start.getElementIndex() != 0)) {
            findings.add(where + ": the first page starts elsewhere than at (block,0,0)");
        }
        if (previous != nullptr && start.getCurrentNumber() <= previous->getCurrentNumber()) {
            findings.add(where + " does not follow the previous page's start " +
                         at(block, page - 1, *previous));
        }
        previous = &start;
        const auto count = counts.find(start.getParagraphIndex());
        if (count == counts.end()) {
            // A block without any paragraph has only its first page.
            if (!(counts.empty() && page == 0)) {
                findings.add(where + ": paragraph not in the block's paragraph table (" +
                             std::to_string(counts.size()) + " paragraphs)");
            }
            continue;
        }
        const bool inside = start.getElementIndex() < count->second ||
                            (start.getElementIndex() == 0 && count->second == 0);
        if (!inside) {
            findings.add(where + ": the paragraph has " + std::to_string(count->second) + " elements");
        }
    }
}

void checkModel(Book& book, Findings& findings)
{
    const std::shared_ptr<BookModel> model = BookModel::findBookModel(&book);
    ASSERT_NE(model, nullptr);
    ASSERT_GT(model->getBlockCount(), 0);
    std::lock_guard<std::mutex> lock(model->getTableLock());
    checkDataFiles(*model, findings);
    if (!findings.empty()) {
        return;
    }
    for (int block = 0; block < model->getBlockCount(); ++block) {
        checkBlock(*model, block, findings);
    }
}

// The book parsed afresh from the start of the block, checked; answers the
// book's block count.
int parseAndCheck(const std::string& path, int startBlock, const std::string& label)
{
    static std::atomic<int> serial{0};
    TempDir cache;
    Book book;
    book.bookId = "page-start-" + std::to_string(serial++);
    book.path = path;
    FakeClientService client(book, cache.path());
    BookDataService facade(&book, templatePath(), &client, false);
    std::string information;
    const int code = facade.parse(Position::makeStaticNumber(startBlock, 0, 0), true, Mac, &information);
    EXPECT_EQ(code, ParseResult::Success) << label << ": " << information;
    int blocks = 0;
    if (code == ParseResult::Success) {
        if (const std::shared_ptr<BookModel> model = BookModel::findBookModel(&book)) {
            blocks = model->getBlockCount();
            EXPECT_LT(startBlock, blocks) << label;
        }
        Findings findings;
        checkModel(book, findings);
        EXPECT_TRUE(findings.empty()) << label << " from block " << startBlock << ": " << findings.report();
    }
    facade.clear();
    return blocks;
}

// From the first block, then from a block in the middle (a forward and a
// backward pass, each writing its own data file).
void checkBook(const std::string& path, const std::string& label)
{
    const int blocks = parseAndCheck(path, 0, label);
    ASSERT_GT(blocks, 2) << label;
    parseAndCheck(path, blocks / 2, label);
}

struct Open {
    std::vector<std::string> seen;
    bool layoutLoaded = false;
    int blocks = 0;
};

Book bookOf(const std::string& id, const std::string& path)
{
    Book book;
    book.bookId = id;
    book.path = path;
    return book;
}

// A book parsed through the parse entry as a reading window opens it, its
// parse files in cacheFolder.
struct EntryBook {
    EntryBook(const std::string& id, const std::string& path, const std::string& cacheFolder)
        : book(bookOf(id, path)), client(book, cacheFolder), facade(&book, templatePath(), &client, false)
    {
    }
    // A re-layout from the position at a text size larger by step.
    void relayout(long long position, int step, const std::string& label = std::string())
    {
        client.area().fontSize += step;
        EXPECT_EQ(facade.parse(position, false, Mac, &information), ParseResult::Success) << label << information;
    }
    // The first open from the position; whether it took its pages from the saved layout.
    bool open(long long position, const std::string& label = std::string())
    {
        ScopedCapturingLogger capture;
        EXPECT_EQ(facade.parse(position, true, Mac, &information), ParseResult::Success) << label << information;
        return capture.log().count("layout loaded") == 1;
    }

    Book book;
    FakeClientService client;
    BookDataService facade;
    std::string information;
};

// One open of the book with its parse files in cacheFolder, as a reading
// window makes it, and closed again; with blockData, what each block's data
// and paragraph table hold is seen too. A text size step lays the open book
// out again at that much larger a text size before it is seen.
Open openBook(const std::string& path, const std::string& cacheFolder, long long position, bool blockData = false,
              int textSizeStep = 0)
{
    EntryBook opened("layout-reuse", path, cacheFolder);
    Open open;
    open.layoutLoaded = opened.open(position);
    if (textSizeStep != 0) {
        opened.relayout(position, textSizeStep);
    }
    open.seen = modelSnapshot(&opened.book);
    for (const std::string& line : clientSnapshot(opened.client)) {
        open.seen.push_back(line);
    }
    open.seen.push_back("information " + opened.information);
    BookModel& model = *BookModel::getBookModel(&opened.book);
    open.blocks = model.getBlockCount();
    std::map<std::string, std::string> files;
    for (int block = 0; blockData && block < open.blocks; ++block) {
        const std::string& file = model.getBlockIndexDataFileMap()->at(block);
        auto data = files.find(file);
        if (data == files.end()) {
            data = files.emplace(file, TempDir::read(file)).first;
        }
        std::string paragraphs;
        for (const auto& [paragraph, offset] : model.getAddressTable()->at(block)) {
            paragraphs += " " + std::to_string(paragraph) + ":" + std::to_string(offset);
        }
        open.seen.push_back("block " + std::to_string(block) + " paragraphs" + paragraphs + " data " +
                            data->second.substr(static_cast<std::size_t>(model.getBlockAddressTable()->at(block)),
                                                static_cast<std::size_t>(model.getBlockDataLengthTable()->at(block))));
    }
    opened.facade.clear();
    return open;
}

// Removes the parse cache, the block data and the layout; converted TXT
// chapters stay, so that content-file paths stay the same.
void forgetParseFiles(const std::string& path, const std::string& cacheFolder)
{
    Book book;
    book.path = path;
    FakeClientService client(book, cacheFolder);
    for (const std::string& file :
         {client.getBookParseResultCachePath(), client.getDataPath("a_"), client.getDataPath("b_"),
          BookLayoutCacheService::layoutPath(client.getBookParseResultCachePath())}) {
        fs::remove(file);
    }
}

void checkReuse(const std::string& path, const std::string& label)
{
    const TempDir cache;
    const int blocks = openBook(path, cache.path(), 0).blocks;
    ASSERT_GT(blocks, 3) << label;
    for (const int start : {0, blocks / 3}) {
        const long long position = Position::makeStaticNumber(start, 2, 1);
        forgetParseFiles(path, cache.path());
        const Open reference = openBook(path, cache.path(), position);
        ASSERT_FALSE(reference.layoutLoaded) << label;

        forgetParseFiles(path, cache.path());
        openBook(path, cache.path(), Position::makeStaticNumber(blocks / 2, 0, 0));
        const Open second = openBook(path, cache.path(), position);
        EXPECT_TRUE(second.layoutLoaded) << label << " from block " << start;
        EXPECT_EQ(firstDifference(reference.seen, second.seen), "") << label << " from block " << start;
    }
}

// A first open from block 0 on two, three and five threads tells the host
// and writes for each block exactly what one pass does.
void checkSegments(const std::string& path, const std::string& label)
{
    struct DefaultThreads {
        ~DefaultThreads() { BookParseWorkService::setDefaultParseThreads(0); }
    } restore;
    const TempDir cache;
    const long long position = Position::makeStaticNumber(0, 2, 1);
    BookParseWorkService::setDefaultParseThreads(1);
    const Open onePass = openBook(path, cache.path(), position, true);
    for (const int threads : {2, 3, 5}) {
        forgetParseFiles(path, cache.path());
        BookParseWorkService::setDefaultParseThreads(threads);
        const Open segmented = openBook(path, cache.path(), position, true);
        EXPECT_FALSE(segmented.layoutLoaded) << label;
        EXPECT_EQ(firstDifference(onePass.seen, segmented.seen), "") << label << " on " << threads << " threads";
    }
}

// A re-layout at another text size of a book kept in memory comes out the
// same whether the open before it loaded the saved layout or paginated: the
// styles that the loading open did not need are there for the re-layout.
void checkRelayout(const std::string& path, const std::string& label)
{
    const TempDir cache;
    const Open afterPaginating = openBook(path, cache.path(), 0, false, 6);
    EXPECT_FALSE(afterPaginating.layoutLoaded) << label;
    forgetParseFiles(path, cache.path());
    openBook(path, cache.path(), 0);
    const Open afterLoading = openBook(path, cache.path(), 0, false, 6);
    EXPECT_TRUE(afterLoading.layoutLoaded) << label;
    EXPECT_EQ(firstDifference(afterPaginating.seen, afterLoading.seen), "") << label;
}

// What a re-layout at a larger text size from inside the book's largest
// block leaves, after an open that took its pages from a saved layout.
struct Relayout {
    std::vector<std::string> seen;
    int block = -1;
    long long anchor = -1;
    // The block's resume points before the anchor, and whether one was followed.
    int pointsBefore = 0;
    bool followed = false;
};

// The page `fraction` of the way through the largest block of the open book.
std::pair<int, long long> pageInLargestBlock(Book& book, double fraction)
{
    BookParserFinishedData data(&book);
    std::map<int, int> pagesOfBlock;
    PageIndexHandle page(0, 0);
    do {
        ++pagesOfBlock[page.blockIndex];
    } while (data.getNextPage(&page));
    const auto largest = std::max_element(pagesOfBlock.begin(), pagesOfBlock.end(),
                                          [](const auto& a, const auto& b) { return a.second < b.second; });
    PageIndexHandle chosen(largest->first, std::max(1, static_cast<int>(largest->second * fraction)));
    Position start;
    data.getPositionByPageIndex(&chosen, &start);
    return {largest->first, start.getCurrentNumber()};
}

// Where the re-layout finds the resume points: noted by the open before it,
// saved beside the parse cache (the open took its pages from the saved
// layout and parsed nothing), or nowhere.
enum class Points { Noted, Saved, None };

// Opens the book (its parse files in cacheFolder), lays it out again from
// the page `fraction` of the way through its largest block, checks every page
// and closes it. Without points the block's resume points are forgotten first
// (the model's and the saved ones), so the block is read from its start.
Relayout relayoutInside(const std::string& path, const std::string& cacheFolder, double fraction, Points points,
                        const std::string& label)
{
    EntryBook opened("anchored", path, cacheFolder);
    Relayout relayout;
    EXPECT_EQ(opened.open(0, label + ": "), points != Points::Noted) << label;
    std::tie(relayout.block, relayout.anchor) = pageInLargestBlock(opened.book, fraction);
    BookModel& model = *BookModel::getBookModel(&opened.book);
    if (points == Points::None) {
        std::lock_guard<std::mutex> lock(model.getTableLock());
        model.getResumePointMap()->clear();
        fs::remove(opened.client.getBookParseResultCachePath() + ".resume");
    }
    {
        ScopedCapturingLogger capture;
        opened.relayout(relayout.anchor, 6, label + ": ");
        relayout.followed = capture.log().count("resume point not followed") == 0;
    }
    {
        std::lock_guard<std::mutex> lock(model.getTableLock());
        Position anchor;
        anchor.fromNumber(relayout.anchor);
        for (const ResumePoint& point : (*model.getResumePointMap())[relayout.block]) {
            relayout.pointsBefore += point.paragraph < anchor.getParagraphIndex() ? 1 : 0;
        }
        const BookModel::PageMap& pages = model.getBlockPageIndexMap()->at(relayout.block);
        EXPECT_EQ(pages.at(0).getCurrentNumber(), relayout.anchor) << label << ": page 0 begins at the reader's place";
        EXPECT_LT(model.firstPageOf(relayout.block), 0) << label << ": the pages before it come below it";
    }
    const std::vector<FakeClientService::PartCall> parts = opened.client.finishPartCalls();
    EXPECT_EQ(parts.back().handle.blockIndex, relayout.block) << label;
    EXPECT_EQ(parts.back().handle.pageIndex, 0) << label << ": the reader's page is page 0";
    // Every page has its number, in the order of the pages.
    BookParserFinishedData data(&opened.book);
    PageIndexHandle page(0, model.firstPageOf(0));
    int number = 1;
    do {
        EXPECT_EQ(data.getPageIndex(&page), number++) << label << " page " << page.blockIndex << "," << page.pageIndex;
    } while (data.getNextPage(&page));
    EXPECT_EQ(number - 1, model.getTotalPageCount()) << label;

    Findings findings;
    checkModel(opened.book, findings);
    EXPECT_TRUE(findings.empty()) << label << ": " << findings.report();
    relayout.seen = modelSnapshot(&opened.book);
    opened.facade.clear();
    return relayout;
}

// Re-layouts near the start, in the middle and near the end of the largest
// block come out the same from a resume point, noted or saved, as from the
// block's start.
void checkAnchoredRelayouts(const std::string& path, const std::string& label, bool expectPoints)
{
    for (const double fraction : {0.1, 0.5, 0.95}) {
        const TempDir cache;
        const std::string at = label + " at " + std::to_string(fraction);
        const Relayout noted = relayoutInside(path, cache.path(), fraction, Points::Noted, at);
        const Relayout saved = relayoutInside(path, cache.path(), fraction, Points::Saved, at);
        const Relayout whole = relayoutInside(path, cache.path(), fraction, Points::None, at);
        for (const Relayout* resumed : {&noted, &saved}) {
            EXPECT_TRUE(resumed->followed) << at;
            if (expectPoints && fraction > 0.3) {
                EXPECT_GT(resumed->pointsBefore, 0) << at << ": no resume point before the anchor";
            }
            EXPECT_EQ(firstDifference(whole.seen, resumed->seen), "") << at;
        }
    }
}

} // namespace

TEST(PageStartConsistencyTest, AReLayoutFromInsideABlockBeginsPageZeroThereWhereverItReadsTheBlockFrom)
{
    TempDir folder;
    checkAnchoredRelayouts(longChapterEpub(folder.file("long.epub")), "long.epub", true);
    checkAnchoredRelayouts(longChapterEpub(folder.file("long-html.epub"), true), "long-html.epub", true);
    checkAnchoredRelayouts(generatedEpub(folder.file("mixed.epub")), "mixed.epub", false);
    for (const char* name : {"live-manual-en.epub", "live-manual-de.epub"}) {
        const std::string path = Corpus::book(name);
        if (!path.empty()) {
            checkAnchoredRelayouts(path, name, false);
        }
    }
}

TEST(PageStartConsistencyTest, GeneratedBookWithListsTablesLinksImagesAndPre)
{
    TempDir folder;
    checkBook(generatedEpub(folder.file("mixed.epub")), "mixed.epub");
    checkReuse(folder.file("mixed.epub"), "mixed.epub");
    checkRelayout(folder.file("mixed.epub"), "mixed.epub");
    checkSegments(folder.file("mixed.epub"), "mixed.epub");
}

TEST(PageStartConsistencyTest, TxtBookOfChinesePoems)
{
    const std::string path = Corpus::book("tang300-gbk.txt");
    if (path.empty()) {
        GTEST_SKIP() << "tang300-gbk.txt is not available";
    }
    const std::string utf8 = Corpus::utf8FromGbk(TempDir::read(path));
    ASSERT_FALSE(utf8.empty()) << "no GBK converter, or " << path << " is not GBK";
    TempDir folder;
    checkBook(folder.write("tang300.txt", utf8), "tang300.txt");
    checkReuse(folder.file("tang300.txt"), "tang300.txt");
    checkSegments(folder.file("tang300.txt"), "tang300.txt");
}

class RealEpubPageStartTest : public testing::TestWithParam<const char*> {};

TEST_P(RealEpubPageStartTest, EveryPageStartsAtAnElementOfItsBlock)
{
    const std::string path = Corpus::book(GetParam());
    if (path.empty()) {
        GTEST_SKIP() << GetParam() << " is not available";
    }
    checkBook(path, GetParam());
    checkReuse(path, GetParam());
    checkRelayout(path, GetParam());
    checkSegments(path, GetParam());
}

INSTANTIATE_TEST_SUITE_P(LiveManual, RealEpubPageStartTest,
                         testing::Values("live-manual-en.epub", "live-manual-de.epub"));
