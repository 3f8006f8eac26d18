#include "core/parse/pipeline/BookParseWorkService.h"

#include "core/foundation/io/FSManager.h"
#include "core/foundation/model/Position.h"
#include "core/parse/cache/BookLayoutCacheService.h"
#include "core/parse/host/BookParserFinishedData.h"
#include "core/parse/host/ParseResult.h"
#include "core/parse/pipeline/ParseSegmentPlan.h"
#include "tests/core/parse/pipeline/PipelineFixture.h"
#include "tests/support/BlockDataDecoder.h"
#include "tests/support/CapturingLogger.h"
#include "tests/support/ModelSnapshot.h"
#include "tests/support/PoolThreads.h"
#include "tests/support/ZipFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <set>
#include <thread>

namespace fs = std::filesystem;

namespace {

long long positionOf(int block, int paragraph, int element)
{
    return Position::makeStaticNumber(block, paragraph, element);
}

// Every page map of the model, for comparing two layouts.
std::map<int, std::map<int, long long>> allPageStarts(PipelineBook& book)
{
    std::map<int, std::map<int, long long>> starts;
    std::lock_guard<std::mutex> lock(book.model()->getTableLock());
    for (const auto& [block, pages] : *book.model()->getBlockPageIndexMap()) {
        for (const auto& [page, start] : pages) {
            if (page != BookModel::BlockTotalPageCount) {
                starts[block][page] = start.getCurrentNumber();
            }
        }
    }
    return starts;
}

int sumOfPageCounts(PipelineBook& book, int blocks)
{
    int total = 0;
    for (int block = 0; block < blocks; ++block) {
        total += book.pageCount(block);
    }
    return total;
}

} // namespace

TEST(BookParseWorkServiceTest, APositionInBlockZeroParsesEverythingInOnePassOnTheCallingThread)
{
    for (const long long start : {0LL, positionOf(0, 3, 7)}) {
        PipelineBook book(6);
        // A pool of its own, where no thread waits: the book is too small
        // to be worth starting one.
        ASSERT_EQ(book.run(start, true, pthread_create), ParseResult::Success) << book.information;

        FakeClientService& host = book.client->fake;
        EXPECT_EQ(host.asynchronousCalls(), 0);
        ASSERT_EQ(host.finishPartCalls().size(), 1u);
        EXPECT_EQ(host.finishPartCalls()[0].thread, std::this_thread::get_id());
        EXPECT_EQ(host.finishPartCalls()[0].handle.blockIndex, 0);
        EXPECT_EQ(host.finishPartCalls()[0].handle.pageIndex, 0);
        EXPECT_TRUE(book.client->pagedAtFinishPart(0));
        EXPECT_FALSE(book.client->pagedAtFinishPart(1)) << "reported right after block 0";
        ASSERT_EQ(host.finishAllCalls().size(), 1u);
        EXPECT_EQ(host.finishAllCalls()[0].thread, std::this_thread::get_id());
        EXPECT_TRUE(host.finishAllCalls()[0].firstOpen);
        EXPECT_EQ(book.handler.calls, 1);

        long long end = 0;
        for (int block = 0; block < 6; ++block) {
            EXPECT_EQ((*book.model()->getBlockIndexDataFileMap())[block], book.dataPath("a_"));
            EXPECT_EQ((*book.model()->getBlockAddressTable())[block], end) << "blocks follow each other";
            end += (*book.model()->getBlockDataLengthTable())[block];
        }
        EXPECT_EQ(static_cast<long long>(fs::file_size(book.dataPath("a_"))), end);
        EXPECT_FALSE(fs::exists(book.dataPath("b_")));
        EXPECT_TRUE(fs::exists(book.cachePath()));
    }
}

TEST(BookParseWorkServiceTest, AMiddleBlockStartsAForwardAndABackwardThread)
{
    PipelineBook reference(20);
    ASSERT_EQ(reference.run(0, true), ParseResult::Success);

    PipelineBook book(20);
    ASSERT_EQ(book.run(positionOf(5, 0, 0), true), ParseResult::Success) << book.information;
    FakeClientService& host = book.client->fake;
    EXPECT_EQ(host.asynchronousCalls(), 1);
    ASSERT_EQ(host.finishPartCalls().size(), 1u);
    EXPECT_NE(host.finishPartCalls()[0].thread, std::this_thread::get_id());
    EXPECT_EQ(host.finishPartCalls()[0].handle.blockIndex, 5);
    EXPECT_EQ(host.finishPartCalls()[0].handle.pageIndex, 0);
    EXPECT_TRUE(book.client->pagedAtFinishPart(5));
    EXPECT_FALSE(book.client->pagedAtFinishPart(6)) << "reported right after block 5";
    ASSERT_EQ(host.finishAllCalls().size(), 1u);
    EXPECT_EQ(host.finishAllCalls()[0].thread, std::this_thread::get_id());

    // Blocks 5-19 in "a_" in that order, blocks 4 down to 0 in "b_".
    std::map<std::string, long long> fileEnd;
    BookModel& model = *book.model();
    auto expectNext = [&](int block, const std::string& prefix) {
        EXPECT_EQ((*model.getBlockIndexDataFileMap())[block], book.dataPath(prefix)) << block;
        EXPECT_EQ((*model.getBlockAddressTable())[block], fileEnd[prefix]) << block;
        fileEnd[prefix] += (*model.getBlockDataLengthTable())[block];
    };
    for (int block = 5; block < 20; ++block) {
        expectNext(block, "a_");
    }
    for (int block = 4; block >= 0; --block) {
        expectNext(block, "b_");
    }
    EXPECT_EQ(static_cast<long long>(fs::file_size(book.dataPath("a_"))), fileEnd["a_"]);
    EXPECT_EQ(static_cast<long long>(fs::file_size(book.dataPath("b_"))), fileEnd["b_"]);
    const std::vector<std::string> firstBlock = BlockDataDecoder::decode(
        BlockDataDecoder::readBlock(book.dataPath("b_"), 0, (*model.getBlockDataLengthTable())[4]));
    EXPECT_NE(std::find(firstBlock.begin(), firstBlock.end(), "text \"Chapter 4 paragraph 0 holds some text for the rows.\""),
              firstBlock.end());

    // Where a pass starts does not change the layout; pages are numbered
    // through both passes' blocks in reading order.
    EXPECT_EQ(allPageStarts(book), allPageStarts(reference));
    const int total = sumOfPageCounts(book, 20);
    EXPECT_EQ(model.getTotalPageCount(), total);
    std::lock_guard<std::mutex> lock(model.getTableLock());
    ASSERT_EQ(static_cast<int>(model.getPageIndexPositionMap()->size()), total);
    int number = 1;
    for (int block = 0; block < 20; ++block) {
        const int count = (*model.getBlockPageIndexMap())[block][BookModel::BlockTotalPageCount].getBlockIndex();
        for (int page = 0; page < count; ++page, ++number) {
            EXPECT_EQ((*model.getPageIndexPositionMap())[number].blockIndex, block);
            EXPECT_EQ((*model.getPageIndexPositionMap())[number].pageIndex, page);
            EXPECT_EQ((*model.getTotalPageIndexMap())[block][page], number);
        }
    }
}

TEST(BookParseWorkServiceTest, TheReadersPageIsReportedBeforeAnyLaterBlockIsPaginated)
{
    PipelineBook reference(20);
    ASSERT_EQ(reference.run(0, true), ParseResult::Success);
    const int lastOf5 = reference.pageCount(5) - 1;
    const int lastOf19 = reference.pageCount(19) - 1;
    ASSERT_GE(lastOf5, 1);

    struct Case {
        const char* name;
        long long position;
        int block;
        int page;
        int reportedAfter;
        bool twoThreads;
    };
    const Case cases[] = {
        {"exact start of page (5,0)", reference.pageStart(5, 0), 5, 0, 5, true},
        {"exact start of page (5,1)", reference.pageStart(5, 1), 5, 1, 5, true},
        {"just before page (5,1)", reference.pageStart(5, 1) - 1, 5, 0, 5, true},
        {"inside block 5's last page", reference.pageStart(5, lastOf5) + 1, 5, lastOf5, 5, true},
        {"a paragraph beyond block 5's last", positionOf(5, 9999, 0), 5, lastOf5, 5, true},
        {"block 18 of 20", reference.pageStart(18, 0), 18, 0, 18, true},
        {"inside the book's last page", reference.pageStart(19, lastOf19) + 2, 19, lastOf19, 19, true},
        {"start of page (0,1)", reference.pageStart(0, 1), 0, 1, 0, false},
        {"inside block 0's last page", reference.pageStart(0, 1) + 5, 0, 1, 0, false},
        {"a block beyond the book", positionOf(25, 0, 0), 0, 0, 0, false},
        {"a negative number", -5, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        PipelineBook book(20);
        ASSERT_EQ(book.run(c.position, true), ParseResult::Success) << c.name;
        const std::vector<FakeClientService::PartCall> calls = book.client->fake.finishPartCalls();
        ASSERT_EQ(calls.size(), 1u) << c.name;
        EXPECT_EQ(calls[0].handle.blockIndex, c.block) << c.name;
        EXPECT_EQ(calls[0].handle.pageIndex, c.page) << c.name;
        EXPECT_TRUE(book.client->pagedAtFinishPart(c.reportedAfter)) << c.name;
        if (c.reportedAfter < 19) {
            EXPECT_FALSE(book.client->pagedAtFinishPart(c.reportedAfter + 1)) << c.name;
        }
        EXPECT_EQ(book.client->fake.asynchronousCalls(), c.twoThreads ? 1 : 0) << c.name;
    }
}

namespace {

// What the block data of a large block looked like when the reader's page was
// reported, and the finished block.
struct BlockAtReport {
    long long length = -1;
    long long written = -1;
    int pagesKnown = 0;
    ParagraphAddresses paragraphs;
    std::string bytes;
};

BlockAtReport blockNow(PipelineBook& book, int block)
{
    BlockAtReport now;
    long long address = 0;
    std::string file;
    {
        BookModel& model = *book.model();
        std::lock_guard<std::mutex> lock(model.getTableLock());
        now.length = model.getBlockDataLengthTable()->at(block);
        const auto written = model.getBlockDataWrittenTable()->find(block);
        now.written = written == model.getBlockDataWrittenTable()->end() ? 0 : written->second;
        now.paragraphs = model.getAddressTable()->at(block);
        const BookModel::PageMap& pages = model.getBlockPageIndexMap()->at(block);
        const auto count = pages.find(BookModel::BlockTotalPageCount);
        now.pagesKnown = count == pages.end() ? 0 : count->second.getBlockIndex();
        address = model.getBlockAddressTable()->at(block);
        file = model.getBlockIndexDataFileMap()->at(block);
    }
    now.bytes = BlockDataDecoder::readBlock(file, address, now.length > 0 ? now.length : now.written);
    return now;
}

// The characters of a block's text entries, however they are split.
std::string textOf(const std::string& block)
{
    std::string text;
    for (const std::string& entry : BlockDataDecoder::decode(block)) {
        EXPECT_EQ(entry.rfind("error", 0), std::string::npos) << entry;
        if (entry.rfind("text \"", 0) == 0) {
            text += entry.substr(6, entry.size() - 7);
        }
    }
    return text;
}

} // namespace

TEST(BookParseWorkServiceTest, TheReadersPageInALargeBlockIsReportedWhileTheBlockIsStillWritten)
{
    // Block 1 holds some twenty pages; a paragraph of it breaks the XML in
    // the "broken" book, whose block is then read again as HTML.
    const auto paragraphs = [](int block) { return block == 1 ? 500 : 30; };
    PipelineBook reference(3, paragraphs);
    ASSERT_EQ(reference.run(0, true), ParseResult::Success) << reference.information;
    const int pages = reference.pageCount(1);
    ASSERT_GT(pages, 12);
    const BlockAtReport whole = blockNow(reference, 1);

    struct Case {
        const char* name;
        long long position;
        int page;
        // Reported before the block's end, with the data so far readable.
        bool early;
        bool broken;
    };
    const Case cases[] = {
        {"its first page", reference.pageStart(1, 0), 0, true, false},
        {"inside a middle page", reference.pageStart(1, pages / 2) + 4, pages / 2, true, false},
        {"the page before its last", reference.pageStart(1, pages - 2), pages - 2, false, false},
        {"inside its last page", reference.pageStart(1, pages - 1) + 1, pages - 1, false, false},
        {"its first page, the block read again after an XML error", reference.pageStart(1, 0), 0, true, true},
    };
    for (const Case& c : cases) {
        PipelineBook book(3, paragraphs);
        if (c.broken) {
            book.writeChapter(1, paragraphs(1), "<b>unclosed");
        }
        BlockAtReport atReport;
        book.client->onFinishPart = [&] { atReport = blockNow(book, 1); };
        ASSERT_EQ(book.run(c.position, true), ParseResult::Success) << c.name << book.information;
        const std::vector<FakeClientService::PartCall> calls = book.client->fake.finishPartCalls();
        ASSERT_EQ(calls.size(), 1u) << c.name;
        EXPECT_EQ(calls[0].handle.blockIndex, 1) << c.name;
        EXPECT_EQ(calls[0].handle.pageIndex, c.page) << c.name;

        const BlockAtReport done = blockNow(book, 1);
        if (c.early) {
            EXPECT_EQ(atReport.length, 0) << c.name << ": the block was not finished";
            EXPECT_GT(atReport.written, 0) << c.name;
            EXPECT_LE(atReport.pagesKnown, c.page + 3) << c.name;
            EXPECT_EQ(static_cast<long long>(atReport.bytes.size()), atReport.written) << c.name;
        } else {
            EXPECT_GT(atReport.length, 0) << c.name;
            EXPECT_EQ(atReport.pagesKnown, pages) << c.name;
        }
        EXPECT_EQ(done.written, 0) << c.name << ": nothing is left half written";
        if (!c.broken) {
            // The part read early is the start of the finished record, with
            // the same paragraphs where they were known.
            EXPECT_EQ(done.bytes.substr(0, atReport.bytes.size()), atReport.bytes) << c.name;
            for (const auto& [paragraph, offset] : atReport.paragraphs) {
                const long long* final = done.paragraphs.find(paragraph);
                ASSERT_NE(final, nullptr) << c.name;
                EXPECT_EQ(*final, offset) << c.name;
            }
            EXPECT_EQ(textOf(done.bytes), textOf(whole.bytes)) << c.name;
            EXPECT_EQ(done.paragraphs.size(), whole.paragraphs.size()) << c.name;
            EXPECT_EQ(allPageStarts(book), allPageStarts(reference)) << c.name;
        } else {
            // Read again from its start: the block begins after the bytes
            // published of the first reading and decodes whole.
            EXPECT_GT((*book.model()->getBlockAddressTable())[1],
                      (*book.model()->getBlockAddressTable())[0] + (*book.model()->getBlockDataLengthTable())[0])
                << c.name;
            EXPECT_NE(textOf(done.bytes).find("unclosed"), std::string::npos) << c.name;
            std::map<long long, long long> counts =
                BlockDataDecoder::elementCounts(done.bytes, done.paragraphs, [](unsigned int) { return true; });
            EXPECT_EQ(counts.size(), done.paragraphs.size()) << c.name;
        }
    }
}

namespace {

// Whether the block data of a page can be read: the whole block, or the
// part of it written so far up to the paragraph where the page ends.
bool pageDataReadable(PipelineBook& book, int block, int page)
{
    BookModel& model = *book.model();
    std::lock_guard<std::mutex> lock(model.getTableLock());
    if (model.getBlockDataLengthTable()->at(block) > 0) {
        return true;
    }
    const auto written = model.getBlockDataWrittenTable()->find(block);
    const BookModel::PageMap& pages = model.getBlockPageIndexMap()->at(block);
    const auto next = pages.find(page + 1);
    if (written == model.getBlockDataWrittenTable()->end() || written->second <= 0 || next == pages.end() ||
        page + 1 >= BookModel::recordedPageCount(pages)) {
        return false;
    }
    const Position& end = next->second;
    const int last = end.getElementIndex() > 0 ? end.getParagraphIndex() : end.getParagraphIndex() - 1;
    return model.getAddressTable()->at(block).find(last) != nullptr;
}

// The pages the reading engine takes for whole now, as "block:page", and
// those of them whose data cannot be read.
struct WholePages {
    std::vector<std::string> whole;
    std::vector<std::string> unreadable;
};

WholePages wholePagesNow(PipelineBook& book)
{
    BookParserFinishedData queries(&book.book);
    WholePages found;
    for (int block = 0; block < book.model()->getBlockCount(); ++block) {
        for (int page = 0; page < book.pageCount(block); ++page) {
            PageIndexHandle handle(block, page);
            if (!queries.isPageWhole(&handle)) {
                continue;
            }
            const std::string name = std::to_string(block) + ":" + std::to_string(page);
            found.whole.push_back(name);
            if (!pageDataReadable(book, block, page)) {
                found.unreadable.push_back(name);
            }
        }
    }
    return found;
}

} // namespace

// While a run goes on, a page the reading engine may show is one whose data
// can be read, not only one whose end is known. A page shown before its data
// stays empty: the right page of a first spread when the next block's first
// page was closed while that block was still parsed.
TEST(BookParseWorkServiceTest, WhileARunGoesOnAPageIsWholeOnlyOnceItsDataCanBeRead)
{
    struct Case {
        const char* name;
        int blocks;
        std::function<int(int)> paragraphs;
        int threads;
        // The block whose middle paragraph holds the trigger; -1: the first
        // block of the third segment, plus one.
        int triggerBlock;
        long long position;
        // A page that must be whole when the trigger comes.
        const char* wholeThen;
    };
    const Case cases[] = {
        {"the block after the reader's, on its second page", 3,
         [](int block) { return block == 0 ? 5 : 100; }, 1, 1, 0, "0:0"},
        {"a later segment's block, before the run publishes it", 24,
         [](int block) { return 4 * PipelineBook::defaultParagraphs(block); }, 5, -1, 0, nullptr},
        {"the reader's block, page by page", 3, [](int block) { return block == 1 ? 500 : 30; }, 1, 1,
         positionOf(1, 0, 0), "1:0"},
    };
    for (const Case& c : cases) {
        PipelineBook book(c.blocks, c.paragraphs);
        book.parseThreads = c.threads;
        int triggerBlock = c.triggerBlock;
        if (triggerBlock < 0) {
            std::vector<std::uint64_t> sizes;
            for (const std::string& file : book.names) {
                sizes.push_back(fs::file_size(book.prefix + file));
            }
            const std::vector<int> starts = ParseSegmentPlan::divide(sizes, c.threads, 0).starts;
            ASSERT_GE(starts.size(), 4u) << c.name;
            ASSERT_GE(starts[3] - starts[2], 2) << c.name << ": the third segment has two blocks at least";
            triggerBlock = starts[2] + 1;
        }
        // The trigger keeps the chapter's size, so the segments stay.
        book.writeChapter(triggerBlock, c.paragraphs(triggerBlock), TriggerCharacter);
        std::atomic<bool> triggered{false};
        WholePages then;
        book.client->trigger = [&] {
            if (!triggered.exchange(true)) {
                then = wholePagesNow(book);
            }
        };
        ASSERT_EQ(book.run(c.position, true), ParseResult::Success) << c.name << book.information;
        ASSERT_TRUE(triggered) << c.name;
        EXPECT_EQ(then.unreadable, std::vector<std::string>()) << c.name << ": whole pages whose data could not be read";
        if (c.wholeThen != nullptr) {
            EXPECT_NE(std::find(then.whole.begin(), then.whole.end(), c.wholeThen), then.whole.end())
                << c.name << ": " << c.wholeThen << " was shown while the run went on";
        }
        // Once the run is done every page is whole and readable.
        const WholePages after = wholePagesNow(book);
        EXPECT_EQ(after.unreadable, std::vector<std::string>()) << c.name;
        EXPECT_EQ(static_cast<int>(after.whole.size()), sumOfPageCounts(book, c.blocks)) << c.name;
    }
}

// A spread shows the page after the reader's. When the reader's page ends
// the blocks paginated so far (a title chapter of one page), the host is told
// once the next page can be shown: as soon as it and the page after it are
// closed, or its block is done, not when the book is. A page reported
// with the page after it closed needs no word.
TEST(BookParseWorkServiceTest, ThePageAfterAReportedPageThatEndsItsBlockIsToldOnceItCanBeShown)
{
    PipelineBook reference(20);
    ASSERT_EQ(reference.run(0, true), ParseResult::Success);
    const int lastOf5 = reference.pageCount(5) - 1;

    struct Case {
        const char* name;
        int blocks;
        std::function<int(int)> paragraphs;
        int threads;
        long long position;
        // The page after the reported one, and a block no pass may have
        // begun when the host is told (-1: none checked, or no word expected).
        const char* next;
        int unpaginated;
    };
    const auto title = [](int paragraphs) {
        return [paragraphs](int block) { return block == 0 ? 5 : paragraphs; };
    };
    const Case cases[] = {
        {"a title page before a long chapter", 6, title(120), 1, 0, "1:0", 2},
        {"a title page before a one-page chapter", 6, title(5), 1, 0, "1:0", 2},
        {"a title page in a run in segments", 24, title(80), 5, 0, "1:0", -1},
        {"the last page of a middle block", 20, PipelineBook::defaultParagraphs, 1,
         reference.pageStart(5, lastOf5) + 1, "6:0", 7},
        {"a page with the next one in its block", 6, title(120), 1, positionOf(1, 0, 0), nullptr, -1},
    };
    for (const Case& c : cases) {
        PipelineBook book(c.blocks, c.paragraphs);
        book.parseThreads = c.threads;
        std::string shownNext;
        bool readable = false;
        bool afterPart = false;
        bool beforeAll = false;
        int unpaginatedPages = 0;
        book.client->onNextPageReady = [&] {
            const std::vector<FakeClientService::PartCall> parts = book.client->fake.finishPartCalls();
            afterPart = parts.size() == 1;
            beforeAll = book.client->fake.finishAllCalls().empty();
            PageIndexHandle next = afterPart ? parts[0].handle : PageIndexHandle();
            BookParserFinishedData queries(&book.book);
            if (queries.getNextPage(&next) && queries.isPageWhole(&next)) {
                shownNext = std::to_string(next.blockIndex) + ":" + std::to_string(next.pageIndex);
                readable = pageDataReadable(book, next.blockIndex, next.pageIndex);
            }
            unpaginatedPages = c.unpaginated < 0 ? -1 : book.pageCount(c.unpaginated);
        };
        ASSERT_EQ(book.run(c.position, true), ParseResult::Success) << c.name << book.information;
        ASSERT_EQ(book.client->fake.finishPartCalls().size(), 1u) << c.name;
        if (c.next == nullptr) {
            EXPECT_EQ(book.client->nextPageReadyCalls, 0) << c.name;
            continue;
        }
        ASSERT_EQ(book.client->nextPageReadyCalls, 1) << c.name;
        EXPECT_TRUE(afterPart) << c.name;
        EXPECT_TRUE(beforeAll) << c.name;
        EXPECT_EQ(shownNext, c.next) << c.name << ": the page after the reported one, whole when told";
        EXPECT_TRUE(readable) << c.name;
        EXPECT_EQ(unpaginatedPages, -1) << c.name << ": block " << c.unpaginated << " was paginated already";
    }
}

TEST(BookParseWorkServiceTest, PagesAreNumberedFromOneThroughTheBook)
{
    PipelineBook book(2, [](int block) { return block == 0 ? 37 : 20; });
    ASSERT_EQ(book.run(0, true), ParseResult::Success);
    ASSERT_EQ(book.pageCount(0), 3);
    ASSERT_EQ(book.pageCount(1), 2);
    EXPECT_EQ(book.model()->getTotalPageCount(), 5);
    BookParserFinishedData data(&book.book);
    PageIndexHandle page;
    data.getPageIndexHandleByPageIndex(4, &page);
    EXPECT_EQ(page.blockIndex, 1);
    EXPECT_EQ(page.pageIndex, 0);
    PageIndexHandle third(0, 2);
    EXPECT_EQ(data.getPageIndex(&third), 3);
}

TEST(BookParseWorkServiceTest, AnEmptyBookParsesIntoNoPages)
{
    PipelineBook book(0);
    ASSERT_EQ(book.run(positionOf(3, 0, 0), true), ParseResult::Success);
    EXPECT_EQ(book.model()->getTotalPageCount(), 0);
    EXPECT_TRUE(book.client->fake.finishPartCalls().empty());
    EXPECT_EQ(book.client->fake.finishAllCalls().size(), 1u);
}

TEST(BookParseWorkServiceTest, ImageListsCombineAndDisplaySizesClearOutsideARun)
{
    PipelineBook book(0);
    BookModel* model = book.model();
    *model->getImageBlockIndexVector() = {1, 2};
    *model->getImageBlockIndexPositionVector() = {10, 20};
    *model->getImageBlockIndexVector2() = {3};
    *model->getImageBlockIndexPositionVector2() = {30};
    (*model->getBlockIndexImageThumbnailSizeMap())[4].emplace(0, ReaderImageSizeHY(5, 6));
    BookParseWorkService service(&book.book, true, 0, book.client.get(), Mac, nullptr, false);

    service.combineImageInfo();
    EXPECT_EQ(*model->getImageBlockIndexVector(), (std::vector<long long>{1, 2, 3}));
    EXPECT_EQ(*model->getImageBlockIndexPositionVector(), (std::vector<long long>{10, 20, 30}));
    service.clear();
    ASSERT_EQ(model->getBlockIndexImageThumbnailSizeMap()->count(4), 1u);
    EXPECT_TRUE(model->getBlockIndexImageThumbnailSizeMap()->at(4).empty());
}

TEST(BookParseWorkServiceTest, AnAddressBothPassesRecordKeepsTheForwardPage)
{
    // The first and the last block are the same file.
    PipelineBook book(4);
    book.setContent({"c0.xhtml", "c1.xhtml", "c2.xhtml", "c3.xhtml", "c0.xhtml"});
    ASSERT_EQ(book.run(positionOf(2, 0, 0), true), ParseResult::Success) << book.information;

    BookModel& model = *book.model();
    std::lock_guard<std::mutex> lock(model.getTableLock());
    BookModel::AddressMap& forward = *model.getAddressPageIndexMap();
    BookModel::AddressMap& backward = *model.getAddressPageIndexMap2();
    const std::string twice = book.prefix + "c0.xhtml";
    ASSERT_EQ(forward.count(twice), 1u);
    ASSERT_EQ(backward.count(twice), 1u);
    EXPECT_EQ(forward[twice]->blockIndex, 4);
    EXPECT_EQ(backward[twice]->blockIndex, 0);
    EXPECT_NE(forward[twice], backward[twice]);
    // An address only the backward pass saw is taken over with its handle.
    const std::string once = book.prefix + "c1.xhtml#p30";
    ASSERT_EQ(forward.count(once), 1u);
    EXPECT_EQ(forward[once], backward[once]);
    EXPECT_EQ(forward[once]->blockIndex, 1);
    EXPECT_GE(forward[once]->pageIndex, 1);
}

// A re-layout leaves the model as a first open of the new layout would: its
// page maps hold this layout's pages and no others, also where it makes fewer
// pages than the layout before, and every anchor names this layout's page, in
// the handle the host may hold.
TEST(BookParseWorkServiceTest, AReLayoutWritesNothingAndUpdatesPagesNumbersAndAnchors)
{
    struct Case {
        const char* name;
        int fontSize;
        long long from;
    } cases[] = {
        // Block 12 now belongs to the backward pass.
        {"larger text from block 15", 30, positionOf(15, 0, 0)},
        {"smaller text from block 15", 14, positionOf(15, 0, 0)},
        {"smaller text from block 0, in segments", 14, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PipelineBook book(20);
        ASSERT_EQ(book.run(positionOf(5, 0, 0), true), ParseResult::Success);
        const int pagesBefore = book.model()->getTotalPageCount();
        PageIndexHandle* held = book.model()->getAddressPageIndexMap()->at(book.prefix + "c12.xhtml#p10").get();
        ASSERT_NE(held, nullptr);
        const auto dataSize = fs::file_size(book.dataPath("a_"));
        const auto dataTime = fs::last_write_time(book.dataPath("a_"));
        const auto cacheTime = fs::last_write_time(book.cachePath());

        book.client->fake.area().fontSize = c.fontSize;
        ASSERT_EQ(book.run(c.from, false), ParseResult::Success) << book.information;
        EXPECT_EQ(fs::file_size(book.dataPath("a_")), dataSize);
        EXPECT_EQ(fs::last_write_time(book.dataPath("a_")), dataTime);
        EXPECT_EQ(fs::last_write_time(book.cachePath()), cacheTime);
        ASSERT_EQ(book.client->fake.finishAllCalls().size(), 2u);
        EXPECT_FALSE(book.client->fake.finishAllCalls()[1].firstOpen);
        EXPECT_EQ(book.handler.calls, 1) << "the table of contents is kept";
        EXPECT_EQ(book.model()->getTotalPageCount() > pagesBefore, c.fontSize > 20);

        PipelineBook fresh(20);
        fresh.client->fake.area().fontSize = c.fontSize;
        ASSERT_EQ(fresh.run(0, true), ParseResult::Success);
        EXPECT_EQ(allPageStarts(book), allPageStarts(fresh));
        EXPECT_EQ(book.model()->getTotalPageCount(), fresh.model()->getTotalPageCount());
        EXPECT_EQ(static_cast<int>(book.model()->getPageIndexPositionMap()->size()),
                  fresh.model()->getTotalPageCount());
        std::lock_guard<std::mutex> lock(fresh.model()->getTableLock());
        for (const auto& [address, handle] : *fresh.model()->getAddressPageIndexMap()) {
            const std::string relative = address.substr(fresh.prefix.size());
            const BookModel::AddressMap& relaidMap = *book.model()->getAddressPageIndexMap();
            ASSERT_EQ(relaidMap.count(book.prefix + relative), 1u) << relative;
            const PageIndexHandle* relaid = relaidMap.at(book.prefix + relative).get();
            EXPECT_EQ(relaid->blockIndex, handle->blockIndex) << relative;
            EXPECT_EQ(relaid->pageIndex, handle->pageIndex) << relative;
        }
        EXPECT_EQ(book.model()->getAddressPageIndexMap()->at(book.prefix + "c12.xhtml#p10").get(), held);
    }
}

// A re-layout from deep inside a long content file keeps the reader's text at
// the top of the page and reads the file from the last resume point before
// it: the forward pass, which reports the reader's page, never measures the
// file's early text. The backward pass paginates the file up to the reader's
// place meanwhile; until it has, there is no page before the reader's, and
// then the file's earlier pages come in below it.
TEST(BookParseWorkServiceTest, AReLayoutDeepInsideALongFileReadsItFromAResumePointNearTheReadersPage)
{
    std::string body;
    for (int p = 0; p < 2500; ++p) {
        body += "<p id=\"p" + std::to_string(p) + "\">Paragraph " + std::to_string(p) +
                (p == 3 ? " " + TriggerCharacter : std::string()) + " holds some text for the rows.</p>\n";
    }
    // The file as XML, and as HTML that is no XML (read by the HTML parser).
    for (const std::string& head :
         {std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
                      "<head><title>c</title></head>"),
          std::string("<!DOCTYPE html>\n<html><head><meta charset=utf-8><title>c</title></head>")}) {
        SCOPED_TRACE(head);
        PipelineBook book(3);
        book.folder.write("text/c1.xhtml", head + "<body><div class=\"chapter\">\n" + body + "</div></body></html>\n");
        ASSERT_EQ(book.run(0, true), ParseResult::Success) << book.information;
        const int pagesBefore = book.pageCount(1);
        ASSERT_GT(pagesBefore, 50);
        const long long place = book.pageStart(1, pagesBefore * 9 / 10);

        book.client->fake.area().fontSize = 24;
        book.client->servicesMade = 0;
        std::atomic<bool> forwardMeasuredEarlyText{false};
        std::mutex mutex;
        std::condition_variable reported;
        bool partCame = false;
        book.client->triggerOf = [&](int service) {
            if (service == 0) {
                forwardMeasuredEarlyText = true;
                return;
            }
            // The backward pass waits in the block's early text until the reader's page is out.
            std::unique_lock<std::mutex> lock(mutex);
            reported.wait_for(lock, std::chrono::minutes(1), [&] { return partCame; });
        };
        int previousAtPart = -1;
        book.client->onFinishPart = [&] {
            PageIndexHandle first(1, 0);
            previousAtPart = BookParserFinishedData(&book.book).getPreviousPage(&first);
            std::lock_guard<std::mutex> lock(mutex);
            partCame = true;
            reported.notify_all();
        };
        ASSERT_EQ(book.run(place, false), ParseResult::Success) << book.information;

        EXPECT_FALSE(forwardMeasuredEarlyText) << "the forward pass read the file from its start";
        EXPECT_EQ(previousAtPart, 0) << "a page before the reader's while the backward pass was still before it";
        ASSERT_EQ(book.client->fake.finishPartCalls().size(), 2u);
        const PageIndexHandle shown = book.client->fake.finishPartCalls()[1].handle;
        EXPECT_EQ(shown.blockIndex, 1);
        EXPECT_EQ(shown.pageIndex, 0);
        EXPECT_EQ(book.pageStart(1, 0), place) << "the reader's text begins the page";

        // The pages before it, page by page back to the file's start, and on into the block before.
        BookParserFinishedData data(&book.book);
        PageIndexHandle page(1, 0);
        long long after = place;
        int earlier = 0;
        while (data.getPreviousPage(&page) && page.blockIndex == 1) {
            ++earlier;
            EXPECT_EQ(page.pageIndex, -earlier);
            EXPECT_LT(book.pageStart(1, page.pageIndex), after);
            after = book.pageStart(1, page.pageIndex);
        }
        EXPECT_EQ(after, positionOf(1, 0, 0));
        EXPECT_EQ(page.blockIndex, 0);
        EXPECT_GT(earlier, pagesBefore / 2);
        // An anchor before the place and one after it name the pages that hold them.
        for (const int paragraph : {10, 2499}) {
            const std::unique_ptr<PageIndexHandle> anchored =
                data.getPageIndexByHtmlFileName(book.prefix + "c1.xhtml#p" + std::to_string(paragraph));
            ASSERT_NE(anchored, nullptr);
            const std::unique_ptr<PageIndexHandle> holding = data.getPageIndexByPosition(positionOf(1, paragraph, 1));
            EXPECT_EQ(anchored->blockIndex, holding->blockIndex) << paragraph;
            EXPECT_EQ(anchored->pageIndex, holding->pageIndex) << paragraph;
        }
    }
}

TEST(BookParseWorkServiceTest, EachRunReadsItsOwnCopyOfTheReadingArea)
{
    PipelineBook reference(12);
    ASSERT_EQ(reference.run(positionOf(4, 0, 0), true), ParseResult::Success);

    PipelineBook book(12);
    book.client->onFinishPart = [&book] {
        book.client->fake.area().fontSize = 44;
        book.client->fake.area().readHeight = 200;
    };
    ASSERT_EQ(book.run(positionOf(4, 0, 0), true), ParseResult::Success);
    EXPECT_EQ(allPageStarts(book), allPageStarts(reference));
}

namespace {

// A run that fails or is cancelled may have installed the table of contents
// beside its passes (it needs nothing they make); the host then heard of it,
// and it was made once.
void expectTableOfContentsToldOnceAtMost(PipelineBook& book, const std::string& name)
{
    EXPECT_LE(book.handler.calls, 1) << name;
    EXPECT_EQ(book.client->catalogReadyCalls.load(), book.handler.calls) << name;
}

} // namespace

TEST(BookParseWorkServiceTest, AChapterThatFailsEndsTheRunWith402AndItsText)
{
    struct Case {
        const char* name;
        long long start;
        int failingBlock;
        int notStarted;   // the failing pass's next block
        int otherBlock;   // paginated all the same
    };
    for (const Case& c : {Case{"one pass", 0, 2, 3, 1}, Case{"forward thread", positionOf(5, 0, 0), 7, 8, 0},
                          Case{"backward thread", positionOf(5, 0, 0), 1, 0, 11},
                          Case{"second half from block 0", 0, 16, 17, 3}}) {
        // Twelve short chapters are parsed in one pass from block 0, twenty in two halves.
        PipelineBook book(c.failingBlock == 16 ? 20 : 12);
        book.writeChapter(c.failingBlock, 20, TriggerCharacter);
        book.client->trigger = [] { throw std::runtime_error("measuring failed"); };
        EXPECT_EQ(book.run(c.start, true), ParseResult::BlockFailed) << c.name;
        EXPECT_NE(book.information.find("measuring failed"), std::string::npos) << c.name << ": " << book.information;
        if (c.failingBlock == 16) {
            // What one pass tells: the cause alone, the first half's blocks having been read well.
            EXPECT_EQ(book.information, "measuring failed");
            EXPECT_EQ((*book.model()->getBlockIndexDataFileMap())[19], book.dataPath("b_")) << "in two halves";
        }
        EXPECT_TRUE(book.client->fake.finishAllCalls().empty()) << c.name;
        expectTableOfContentsToldOnceAtMost(book, c.name);
        EXPECT_FALSE(fs::exists(book.cachePath())) << c.name;
        // The pass ends at the failing block; the other pass goes on.
        EXPECT_EQ(book.pageCount(c.notStarted), -1) << c.name;
        EXPECT_GT(book.pageCount(c.otherBlock), 0) << c.name;
    }
}

TEST(BookParseWorkServiceTest, BlockDataThatCannotBeWrittenFailsTheRunWithoutACache)
{
    PipelineBook book(6);
    book.client->dataFolder = book.folder.file("missing-folder");
    EXPECT_EQ(book.run(positionOf(3, 0, 0), true), ParseResult::BlockFailed);
    EXPECT_FALSE(book.information.empty());
    EXPECT_TRUE(book.client->fake.finishAllCalls().empty());
    EXPECT_FALSE(fs::exists(book.cachePath()));
}

TEST(BookParseWorkServiceTest, OldBlockDataThatCannotBeRemovedStopsTheRunBeforeParsing)
{
    PipelineBook book(6);
    // A folder in the data file's place that remove() cannot take away.
    book.folder.write("cache/a_" + book.book.bookId + ".cache/keep", "x");
    EXPECT_EQ(book.run(0, true), ParseResult::BlockFailed);
    EXPECT_EQ(book.information, "cannot remove the old parse files of the book");
    EXPECT_TRUE(book.client->fake.finishPartCalls().empty());
    EXPECT_EQ(book.pageCount(0), -1);
}

TEST(BookParseWorkServiceTest, AHostWithoutAReadingAreaOrLocalServiceFailsTheRun)
{
    PipelineBook noArea(3);
    noArea.client->withoutArea = true;
    EXPECT_EQ(noArea.run(0, true), ParseResult::InitError);
    EXPECT_EQ(noArea.information, "Init error !!");

    PipelineBook noService(8);
    noService.client->withoutLocalService = true;
    EXPECT_EQ(noService.run(positionOf(4, 0, 0), true), ParseResult::BlockFailed);
    EXPECT_EQ(noService.information, "no text measuring service\nno text measuring service");
    EXPECT_TRUE(noService.client->fake.finishAllCalls().empty());
}

TEST(BookParseWorkServiceTest, ACancelStopsBothPassesAndTheRunWithoutFinishAll)
{
    struct Case {
        const char* name;
        long long start;
        int cancellingBlock;  // -1: cancelled when finishPart comes
        int notStarted;
    };
    for (const Case& c : {Case{"first half from block 0", 0, 2, 3}, Case{"second half from block 0", 0, 15, 16},
                          Case{"forward thread at finishPart", positionOf(5, 0, 0), -1, 9},
                          Case{"backward thread", positionOf(5, 0, 0), 3, 2}}) {
        PipelineBook book(20);
        BookModel* model = book.model();
        if (c.cancellingBlock < 0) {
            book.client->onFinishPart = [model] { model->setOver(true); };
        } else {
            book.writeChapter(c.cancellingBlock, 20, TriggerCharacter);
            book.client->trigger = [model] { model->setOver(true); };
        }
        EXPECT_EQ(book.run(c.start, true), ParseResult::Cancelled) << c.name;
        if (c.start == 0) {
            EXPECT_EQ((*model->getBlockIndexDataFileMap())[19], book.dataPath("b_")) << c.name << ": in two halves";
        }
        EXPECT_TRUE(book.client->fake.finishAllCalls().empty()) << c.name;
        expectTableOfContentsToldOnceAtMost(book, c.name);
        EXPECT_FALSE(fs::exists(book.cachePath())) << c.name;
        EXPECT_EQ(book.pageCount(c.notStarted), -1) << c.name;
    }
}

namespace {

std::atomic<int> threadStarts{0};
int failingCall = 0;

int failOneStart(pthread_t* thread, const pthread_attr_t* attributes, void* (*routine)(void*), void* argument)
{
    if (++threadStarts == failingCall) {
        return EAGAIN;
    }
    return pthread_create(thread, attributes, routine, argument);
}

} // namespace

TEST(BookParseWorkServiceTest, AThreadThatCannotStartGives450)
{
    for (const int failing : {1, 2}) {
        threadStarts = 0;
        failingCall = failing;
        PipelineBook book(12);
        EXPECT_EQ(book.run(positionOf(5, 0, 0), true, failOneStart), ParseResult::ThreadFailed) << failing;
        EXPECT_FALSE(book.information.empty());
        EXPECT_TRUE(book.client->fake.finishAllCalls().empty());
        EXPECT_FALSE(fs::exists(book.cachePath()));
        EXPECT_EQ(book.pageCount(4), -1) << "the backward pass never ran";
        // The forward thread, when it started, was waited for.
        EXPECT_EQ(book.pageCount(11) > 0, failing == 2);
        EXPECT_EQ(book.client->fake.finishPartCalls().size(), failing == 2 ? 1u : 0u);
    }
}

namespace {

// A book of 24 chapters in an archive, with content enough for five
// segments: images in several segments, the first chapter once more at the
// end (an anchor two segments record), and names of missing files
// throughout (more read problems than the text lists). The book may begin
// with names of missing files, which make no page.
std::unique_ptr<PipelineBook> splitBook(int leadingMissing = 0)
{
    auto book = std::make_unique<PipelineBook>(24, [](int n) { return 4 * PipelineBook::defaultParagraphs(n); });
    book->writeChapter(2, 30, "<img src=\"i.png\"/>");
    book->writeChapter(13, 90, "<img src=\"i.png\"/>");
    book->writeChapter(20, 30, "<img src=\"i.png\"/> <img src=\"i.png\"/>");
    ZipFixture zip;
    for (const std::string& name : book->names) {
        zip.deflated(name, TempDir::read(book->prefix + name));
    }
    zip.stored("i.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x40\0\0\0\x20\x08\x02\0\0\0\0\0\0\0", 33));
    book->prefix = zip.writeTo(book->folder.file("split.epub")) + FSManager::Instance()->fileNameDelimiter();
    std::vector<std::string> content(static_cast<std::size_t>(leadingMissing), "missing.xhtml");
    for (int n = 0; n < 24; ++n) {
        content.push_back(book->names[static_cast<std::size_t>(n)]);
        if (n % 2 == 1) {
            content.push_back("missing" + std::to_string(n) + ".xhtml");
        }
    }
    content.push_back("c0.xhtml");
    book->names = content;
    book->setContent(content);
    return book;
}

// Everything a host can see of a run, and each block's data.
std::vector<std::string> seenAfterRun(PipelineBook& book, int code)
{
    std::vector<std::string> seen = modelSnapshot(&book.book);
    for (const std::string& line : clientSnapshot(book.client->fake)) {
        seen.push_back(line);
    }
    seen.push_back("code " + std::to_string(code));
    seen.push_back("information " + book.information);
    BookModel& model = *book.model();
    std::map<std::string, std::string> files;
    for (int block = 0; block < model.getBlockCount(); ++block) {
        const std::string& path = (*model.getBlockIndexDataFileMap())[block];
        auto file = files.find(path);
        if (file == files.end()) {
            file = files.emplace(path, TempDir::read(path)).first;
        }
        const std::string& data = file->second;
        const long long address = (*model.getBlockAddressTable())[block];
        const long long length = (*model.getBlockDataLengthTable())[block];
        seen.push_back("block " + std::to_string(block) + " data " + data.substr(address, length));
        std::string paragraphs;
        for (const auto& [paragraph, offset] : (*model.getAddressTable())[block]) {
            paragraphs += " " + std::to_string(paragraph) + ":" + std::to_string(offset);
        }
        seen.push_back("block " + std::to_string(block) + " paragraphs" + paragraphs);
    }
    return seen;
}

void forgetParseFiles(PipelineBook& book)
{
    book.reopen();
    for (const std::string& file : {book.cachePath(), book.dataPath("a_"), book.dataPath("b_"),
                                    BookLayoutCacheService::layoutPath(book.cachePath())}) {
        fs::remove(file);
    }
    book.client = std::make_unique<ObservingClient>(book.book, book.folder.file("cache"));
}

// The blocks lie in the two data files, segment 0 in "a_" from block 0 on in
// block order, every later block in "b_" (segments may follow each other in
// any order there), each file exactly its blocks one after the other; the
// first block in "b_" is answered.
int expectTwoDataFilesHoldExactlyTheirBlocks(PipelineBook& book, const std::string& label)
{
    BookModel& model = *book.model();
    const int blocks = model.getBlockCount();
    int split = 0;
    while (split < blocks && (*model.getBlockIndexDataFileMap())[split] == book.dataPath("a_")) {
        ++split;
    }
    EXPECT_GT(split, 1) << label;
    EXPECT_LT(split, blocks) << label;
    long long end = 0;
    std::map<long long, long long> inB;  // address -> length
    for (int block = 0; block < blocks; ++block) {
        EXPECT_EQ((*model.getBlockIndexDataFileMap())[block], book.dataPath(block < split ? "a_" : "b_"))
            << label << " " << block;
        const long long address = (*model.getBlockAddressTable())[block];
        const long long length = (*model.getBlockDataLengthTable())[block];
        if (block < split) {
            EXPECT_EQ(address, end) << label << " " << block;
            end += length;
        } else if (length > 0) {
            EXPECT_TRUE(inB.emplace(address, length).second) << label << " " << block;
        }
    }
    EXPECT_EQ(static_cast<long long>(fs::file_size(book.dataPath("a_"))), end) << label;
    end = 0;
    for (const auto& [address, length] : inB) {
        EXPECT_EQ(address, end) << label;
        end += length;
    }
    EXPECT_EQ(static_cast<long long>(fs::file_size(book.dataPath("b_"))), end) << label;
    return split;
}

} // namespace

TEST(BookParseWorkServiceTest, ABlockZeroRunInSegmentsOnSeveralThreadsTellsWhatOnePassWould)
{
    std::unique_ptr<PipelineBook> book = splitBook();
    book->parseThreads = 1;
    const int oneCode = book->run(positionOf(0, 5, 0), true);
    const std::vector<std::string> onePass = seenAfterRun(*book, oneCode);
    ASSERT_EQ(oneCode, ParseResult::Success) << book->information;
    EXPECT_FALSE(fs::exists(book->dataPath("b_")));
    EXPECT_NE(book->information.find("more files read with problems"), std::string::npos) << book->information;

    struct Case {
        const char* name;
        int threads;
        BookParseWorkService::ThreadStarter starter;
        // The thread start that fails, counted from 1; 0 for none.
        int failingStart;
    };
    const Case cases[] = {
        {"two threads, the calling thread alone", 2, refuseThreads, 0},
        {"two threads", 2, pthread_create, 0},
        {"three threads", 3, pthread_create, 0},
        {"five threads, the calling thread alone", 5, refuseThreads, 0},
        {"five threads, the third not started", 5, failOneStart, 2},
        {"five threads", 5, pthread_create, 0},
    };
    for (const Case& c : cases) {
        forgetParseFiles(*book);
        book->parseThreads = c.threads;
        threadStarts = 0;
        failingCall = c.failingStart;
        ScopedCapturingLogger capture;
        const int code = book->run(positionOf(0, 5, 0), true, c.starter);
        EXPECT_EQ(capture.log().count("segments on " + std::to_string(c.threads) + " threads"), 1u) << c.name;
        EXPECT_EQ(firstDifference(onePass, seenAfterRun(*book, code)), "") << c.name;
        expectTwoDataFilesHoldExactlyTheirBlocks(*book, c.name);
        // Reported on the calling thread once block 0 is paginated.
        ASSERT_EQ(book->client->fake.finishPartCalls().size(), 1u) << c.name;
        EXPECT_EQ(book->client->fake.finishPartCalls()[0].thread, std::this_thread::get_id()) << c.name;
        EXPECT_FALSE(book->client->pagedAtFinishPart(1)) << c.name;
    }

    // The cache of the five-thread run serves the next open, which writes nothing.
    const auto written = fs::last_write_time(book->dataPath("b_"));
    book->reopen();
    book->client = std::make_unique<ObservingClient>(book->book, book->folder.file("cache"));
    ASSERT_EQ(book->run(positionOf(0, 5, 0), true), ParseResult::Success);
    EXPECT_EQ(fs::last_write_time(book->dataPath("b_")), written);
    EXPECT_EQ(firstDifference(onePass, seenAfterRun(*book, ParseResult::Success)), "");
}

TEST(BookParseWorkServiceTest, TheTableOfContentsIsReadOnAParseThreadAndWhatThatThrowsComesBackToTheRun)
{
    std::unique_ptr<PipelineBook> book = splitBook();
    book->parseThreads = 3;
    ASSERT_EQ(book->run(0, true), ParseResult::Success) << book->information;
    EXPECT_EQ(book->handler.readCalls.load(), 1);
    EXPECT_EQ(book->handler.calls, 1) << "made once";

    // An open that loads the saved layout reads it beside the loading, with
    // the same outcome.
    const auto reopenWithFiles = [&book] {
        book->reopen();
        book->client = std::make_unique<ObservingClient>(book->book, book->folder.file("cache"));
        book->handler.readCalls = 0;
        book->handler.calls = 0;
    };
    const auto written = fs::last_write_time(book->dataPath("a_"));
    reopenWithFiles();
    ASSERT_EQ(book->run(0, true), ParseResult::Success) << book->information;
    EXPECT_EQ(fs::last_write_time(book->dataPath("a_")), written) << "the layout was loaded, nothing parsed";
    EXPECT_EQ(book->handler.readCalls.load(), 1);
    EXPECT_EQ(book->handler.calls, 1);
    reopenWithFiles();
    book->handler.readFailure = true;
    EXPECT_THROW(book->run(0, true), std::runtime_error);
    EXPECT_EQ(book->handler.calls, 0);
    book->handler.readFailure = false;

    // Thrown where the table of contents is made, after the passes, as when
    // it was read there: the run's caller sees it.
    forgetParseFiles(*book);
    book->handler.calls = 0;
    book->handler.readFailure = true;
    EXPECT_THROW(book->run(0, true), std::runtime_error);
    EXPECT_EQ(book->handler.calls, 0);
    EXPECT_TRUE(book->client->fake.finishAllCalls().empty());
}

TEST(BookParseWorkServiceTest, AFirstOpenInstallsTheTableOfContentsBesideItsPassesAndTellsTheHostBeforeItsEnd)
{
    const struct {
        const char* name;
        int threads;
        long long position;
    } cases[] = {{"segments from block 0", 3, 0}, {"a parse begun inside the book", 1, positionOf(4, 0, 0)}};
    for (const auto& c : cases) {
        PipelineBook book(24, [](int n) { return 4 * PipelineBook::defaultParagraphs(n); });
        // The last chapter holds its pass until the host has been told: a
        // table of contents made after the passes would never be.
        book.writeChapter(23, 30, TriggerCharacter);
        book.parseThreads = c.threads;
        std::promise<void> told;
        std::shared_future<void> toldFuture = told.get_future().share();
        bool tellingTimely = false;
        book.client->onCatalogReady = [&] {
            tellingTimely = book.handler.calls == 1 && book.client->fake.finishAllCalls().empty();
            told.set_value();
        };
        book.client->trigger = [toldFuture] { toldFuture.wait_for(std::chrono::minutes(1)); };
        ASSERT_EQ(book.run(c.position, true), ParseResult::Success) << c.name << book.information;
        EXPECT_EQ(book.client->catalogReadyCalls.load(), 1) << c.name;
        EXPECT_TRUE(tellingTimely) << c.name << ": installed, and the run not ended, when the host heard of it";
        EXPECT_EQ(book.handler.calls, 1) << c.name << ": made once";
        EXPECT_EQ(book.client->fake.finishAllCalls().size(), 1u) << c.name;

        // A re-layout keeps the table of contents and tells nothing.
        book.client->catalogReadyCalls = 0;
        book.client->trigger = nullptr;
        book.handler.calls = 0;
        ASSERT_EQ(book.run(0, false), ParseResult::Success) << c.name << book.information;
        EXPECT_EQ(book.client->catalogReadyCalls.load(), 0) << c.name;
        EXPECT_EQ(book.handler.calls, 0) << c.name;
    }
}

TEST(BookParseWorkServiceTest, InABlockZeroRunTheReadersPageIsFoundInALaterSegmentWhenTheFirstHasNoPages)
{
    // So many that the first segments hold nothing else: the page is in the
    // first chapter with pages, as one pass finds it.
    std::unique_ptr<PipelineBook> book = splitBook(200);
    book->parseThreads = 1;
    const int oneCode = book->run(0, true);
    const std::vector<std::string> onePass = seenAfterRun(*book, oneCode);
    ASSERT_EQ(oneCode, ParseResult::Success) << book->information;
    ASSERT_EQ(book->client->fake.finishPartCalls().size(), 1u);
    EXPECT_EQ(book->client->fake.finishPartCalls()[0].handle.blockIndex, 200);

    for (const int threads : {2, 5}) {
        for (const BookParseWorkService::ThreadStarter starter :
             {BookParseWorkService::ThreadStarter(pthread_create), BookParseWorkService::ThreadStarter(refuseThreads)}) {
            forgetParseFiles(*book);
            book->parseThreads = threads;
            const int code = book->run(0, true, starter);
            EXPECT_EQ(firstDifference(onePass, seenAfterRun(*book, code)), "") << threads;
            EXPECT_LE(expectTwoDataFilesHoldExactlyTheirBlocks(*book, std::to_string(threads)), 200) << "a later segment's block";
        }
    }
}

// When the first segment holds no page (spine entries naming no file lead
// the book), the reader's page in a later segment is reported as soon as the
// blocks up to it are parsed and its data can be read: the second segment's
// page once that segment is done, not after every segment this thread takes;
// a page of a later segment, whose data joins "b_" at the run's end, then.
TEST(BookParseWorkServiceTest, InABlockZeroRunAPageOfALaterSegmentIsReportedOnceItCanBeShown)
{
    for (const int missing : {4, 16}) {
        for (const BookParseWorkService::ThreadStarter starter :
             {BookParseWorkService::ThreadStarter(pthread_create), BookParseWorkService::ThreadStarter(refuseThreads)}) {
            const bool alone = starter == BookParseWorkService::ThreadStarter(refuseThreads);
            SCOPED_TRACE(std::to_string(missing) + (alone ? " missing, no thread" : " missing"));
            std::unique_ptr<PipelineBook> book = splitBook(missing);
            book->parseThreads = 5;
            ASSERT_EQ(book->run(0, true, starter), ParseResult::Success) << book->information;
            ASSERT_EQ(book->client->fake.finishPartCalls().size(), 1u);
            EXPECT_EQ(book->client->fake.finishPartCalls()[0].handle.blockIndex, missing);
            EXPECT_TRUE(book->client->readableAtFinishPart) << "the page's data can be read";
            if (missing == 4 && alone) {
                EXPECT_FALSE(book->client->pagedAtFinishPart(book->model()->getBlockCount() - 2))
                    << "reported before the later segments were parsed";
            }
        }
    }
}

TEST(BookParseWorkServiceTest, ALaterSegmentsBlocksGoToTheDiskAsItParsesNotToMemory)
{
    PipelineBook book(24, [](int n) { return 4 * PipelineBook::defaultParagraphs(n); });
    std::vector<std::uint64_t> sizes;
    for (const std::string& file : book.names) {
        sizes.push_back(fs::file_size(book.prefix + file));
    }
    std::vector<int> starts = ParseSegmentPlan::divide(sizes, 5, 0).starts;
    ASSERT_GE(starts.size(), 3u);
    starts.push_back(24);
    // A segment from 2 on of two blocks at least.
    std::size_t later = 2;
    while (later + 1 < starts.size() && starts[later + 1] - starts[later] < 2) {
        ++later;
    }
    ASSERT_LT(later + 1, starts.size());
    // Measured in its second block, once its first is encoded.
    const int triggerBlock = starts[later] + 1;
    book.writeChapter(triggerBlock, 4 * PipelineBook::defaultParagraphs(triggerBlock), TriggerCharacter);
    const fs::path dataFolder = fs::path(book.dataPath("b_")).parent_path();
    const std::set<fs::path> ownFiles = {book.dataPath("a_"), book.dataPath("b_")};
    std::uintmax_t elsewhere = 0;
    std::once_flag seen;
    book.client->trigger = [&] {
        std::call_once(seen, [&] {
            // The other segments' threads go on meanwhile: a file of theirs
            // may be gone between the listing and its size.
            std::error_code gone;
            for (fs::directory_iterator entry(dataFolder, gone), end; !gone && entry != end; entry.increment(gone)) {
                std::error_code sized;
                const std::uintmax_t size = entry->file_size(sized);
                if (ownFiles.count(entry->path()) == 0 && !sized && entry->is_regular_file(sized)) {
                    elsewhere += size;
                }
            }
        });
    };
    book.parseThreads = 5;
    ASSERT_EQ(book.run(0, true), ParseResult::Success);
    // A long book's later segments held in memory were tens of megabytes.
    const long long first = (*book.model()->getBlockDataLengthTable())[starts[later]];
    EXPECT_GT(first, 0);
    EXPECT_GE(elsewhere, static_cast<std::uintmax_t>(first));
}

TEST(BookParseWorkServiceTest, AFailureOrACancelInAMiddleSegmentEndsTheRunAsOnePassWould)
{
    for (const bool cancel : {false, true}) {
        const char* name = cancel ? "cancel" : "failure";
        PipelineBook book(24, [](int n) { return 4 * PipelineBook::defaultParagraphs(n); });
        std::vector<std::uint64_t> sizes;
        for (const std::string& file : book.names) {
            sizes.push_back(fs::file_size(book.prefix + file));
        }
        // Worth five threads however many wait in the pool.
        const std::vector<int> starts = ParseSegmentPlan::divide(sizes, 5, 0).starts;
        ASSERT_GE(starts.size(), 5u);
        ASSERT_GE(starts[3] - starts[2], 2) << "the middle segment has two blocks at least";
        // The trigger keeps the chapter's size, so the segments stay.
        const int failing = starts[2];
        book.writeChapter(failing, 4 * PipelineBook::defaultParagraphs(failing), TriggerCharacter);
        BookModel* model = book.model();
        if (cancel) {
            book.client->trigger = [model] { model->setOver(true); };
        } else {
            book.client->trigger = [] { throw std::runtime_error("measuring failed"); };
        }
        book.parseThreads = 5;
        EXPECT_EQ(book.run(0, true), cancel ? ParseResult::Cancelled : ParseResult::BlockFailed) << name;
        if (!cancel) {
            // The cause alone: every block before it was read well.
            EXPECT_EQ(book.information, "measuring failed");
            EXPECT_GT(book.pageCount(starts[4]), 0) << "the last segment went on";
        }
        EXPECT_TRUE(book.client->fake.finishAllCalls().empty()) << name;
        EXPECT_FALSE(fs::exists(book.cachePath())) << name;
        EXPECT_EQ(book.pageCount(failing + 1), -1) << name;
        // The second segment's blocks are in "b_"; no later block is recorded.
        long long end = 0;
        for (int block = starts[1]; block < starts[2]; ++block) {
            end += (*model->getBlockDataLengthTable())[block];
        }
        std::error_code missing;
        const auto size = fs::file_size(book.dataPath("b_"), missing);
        EXPECT_EQ(missing ? 0LL : static_cast<long long>(size), end) << name;
        for (int block = starts[2]; block < 24; ++block) {
            EXPECT_EQ((*model->getBlockDataLengthTable())[block], 0) << name << " " << block;
        }
    }
}

// Threads that wait in the pool take the later segments while block 0 is
// parsed: a block 0 that fails ends the run as one pass would, whatever they
// parsed meanwhile.
TEST(BookParseWorkServiceTest, ThreadsWaitingInThePoolParseBesideBlockZeroAndItsFailureStillEndsTheRun)
{
    const auto paragraphs = [](int n) { return 4 * PipelineBook::defaultParagraphs(n); };
    PipelineBook reference(24, paragraphs);
    reference.parseThreads = 1;
    ASSERT_EQ(reference.run(0, true), ParseResult::Success) << reference.information;
    PipelineBook good(24, paragraphs);
    good.parseThreads = 5;
    // The first page is reported before any thread is asked for; these
    // threads parse on meanwhile.
    bool laterBlockPaged = false;
    good.client->onFinishPart = [&good, &laterBlockPaged] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!laterBlockPaged && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            for (int block = 2; block < 24 && !laterBlockPaged; ++block) {
                laterBlockPaged = good.pageCount(block) > 0;
            }
        }
    };
    ASSERT_TRUE(PoolThreads::keepWaiting(ParseThreadPool::shared(), 4));
    ASSERT_GE(ParseThreadPool::shared().waiting(), 4);
    ASSERT_EQ(good.run(0, true), ParseResult::Success) << good.information;
    EXPECT_TRUE(laterBlockPaged);
    EXPECT_EQ(allPageStarts(good), allPageStarts(reference));
    EXPECT_TRUE(good.client->pagedAtFinishPart(0));
    EXPECT_FALSE(good.client->pagedAtFinishPart(1)) << "the first page waits for block 0 alone";

    PipelineBook book(24, paragraphs);
    book.parseThreads = 5;
    book.writeChapter(0, paragraphs(0), TriggerCharacter);
    book.client->trigger = [] { throw std::runtime_error("measuring failed"); };
    ASSERT_TRUE(PoolThreads::keepWaiting(ParseThreadPool::shared(), 4));
    ASSERT_GE(ParseThreadPool::shared().waiting(), 4);
    EXPECT_EQ(book.run(0, true), ParseResult::BlockFailed);
    EXPECT_EQ(book.information, "measuring failed");
    // Block 0's first page shows before the failure further on in the block.
    EXPECT_LE(book.client->fake.finishPartCalls().size(), 1u);
    EXPECT_TRUE(book.client->fake.finishAllCalls().empty());
    expectTableOfContentsToldOnceAtMost(book, "segments beside block 0");
    EXPECT_FALSE(fs::exists(book.cachePath()));
    EXPECT_EQ(book.pageCount(1), -1) << "the first segment stopped at block 0";
}

namespace {

// The blocks a block-0 run's passes begin on threads other than the calling
// one, split by whether the host had let go of the reader's first page then.
struct BlocksBesideTheCaller {
    std::mutex mutex;
    std::vector<int> beforeRelease;
    int afterRelease = 0;
    bool released = false;
};

int longChapter(int n) { return 4 * PipelineBook::defaultParagraphs(n); }

// The pages of a book of 24 long chapters parsed in one pass.
std::map<int, std::map<int, long long>> onePassPages()
{
    PipelineBook reference(24, longChapter);
    reference.parseThreads = 1;
    EXPECT_EQ(reference.run(0, true), ParseResult::Success) << reference.information;
    return allPageStarts(reference);
}

} // namespace

TEST(BookParseWorkServiceTest, LaterSegmentsWaitUntilTheHostLetsGoOfTheReadersFirstPage)
{
    const auto reference = onePassPages();
    PipelineBook book(24, longChapter);
    book.parseThreads = 5;
    const std::thread::id caller = std::this_thread::get_id();
    BlocksBesideTheCaller seen;
    std::shared_ptr<FirstPageHold> kept;
    book.client->onHold = [&seen, &kept](std::shared_ptr<FirstPageHold> hold) {
        std::lock_guard<std::mutex> lock(seen.mutex);
        kept = std::move(hold);
    };
    // The host keeps the page past finishPart, while the calling thread goes
    // on parsing, and lets go of it when that thread begins its next block.
    book.handler.onBlock = [&seen, &kept, caller](int block) {
        std::shared_ptr<FirstPageHold> letGo;
        {
            std::lock_guard<std::mutex> lock(seen.mutex);
            if (std::this_thread::get_id() != caller) {
                if (seen.released) {
                    ++seen.afterRelease;
                } else {
                    seen.beforeRelease.push_back(block);
                }
                return;
            }
            if (kept) {
                seen.released = true;
                letGo = std::move(kept);
            }
        }
        if (letGo) {
            letGo->release();
        }
    };
    // Threads waiting in the pool, as after an earlier open, are woken at once.
    ASSERT_TRUE(PoolThreads::keepWaiting(ParseThreadPool::shared(), 4));
    ASSERT_EQ(book.run(0, true), ParseResult::Success) << book.information;
    ASSERT_EQ(book.client->fake.finishPartCalls().size(), 1u);
    EXPECT_TRUE(seen.released);
    EXPECT_EQ(seen.beforeRelease, std::vector<int>{}) << "blocks other threads began before the page was up";
    EXPECT_EQ(allPageStarts(book), reference);
    EXPECT_EQ(book.client->fake.finishAllCalls().size(), 1u);
}

TEST(BookParseWorkServiceTest, ARunWhoseHostNeverLetsGoOfTheFirstPageStillEnds)
{
    const auto reference = onePassPages();
    enum class After { Nothing, Cancel, Failure };
    const struct {
        const char* name;
        After after;
        int code;
    } cases[] = {
        {"the whole book parsed", After::Nothing, ParseResult::Success},
        {"a cancel at finishPart", After::Cancel, ParseResult::Cancelled},
        {"a block failing after the page", After::Failure, ParseResult::BlockFailed},
    };
    for (const auto& c : cases) {
        PipelineBook book(24, longChapter);
        book.parseThreads = 5;
        // Kept past the run's end, as by a window that never paints.
        std::shared_ptr<FirstPageHold> kept;
        book.client->onHold = [&kept](std::shared_ptr<FirstPageHold> hold) { kept = std::move(hold); };
        const std::thread::id caller = std::this_thread::get_id();
        std::atomic<int> besideTheCaller{0};
        book.handler.onBlock = [&besideTheCaller, caller](int) {
            if (std::this_thread::get_id() != caller) {
                ++besideTheCaller;
            }
        };
        BookModel* model = book.model();
        if (c.after == After::Cancel) {
            book.client->onFinishPart = [model] { model->setOver(true); };
        } else if (c.after == After::Failure) {
            book.writeChapter(20, longChapter(20), TriggerCharacter);
            book.client->trigger = [] { throw std::runtime_error("measuring failed"); };
        }
        ASSERT_TRUE(PoolThreads::keepWaiting(ParseThreadPool::shared(), 4)) << c.name;
        EXPECT_EQ(book.run(0, true), c.code) << c.name << ": " << book.information;
        EXPECT_NE(kept, nullptr) << c.name;
        EXPECT_EQ(besideTheCaller.load(), 0) << c.name << ": no other thread took a segment";
        if (c.after == After::Nothing) {
            EXPECT_EQ(allPageStarts(book), reference) << c.name;
            EXPECT_EQ(book.client->fake.finishAllCalls().size(), 1u) << c.name;
        } else {
            EXPECT_TRUE(book.client->fake.finishAllCalls().empty()) << c.name;
        }
    }
}

TEST(BookParseWorkServiceTest, QueriesWhileBothThreadsRunSeeAConsistentModel)
{
    PipelineBook book(24);
    std::atomic<bool> done{false};
    std::thread reader([&book, &done] {
        BookParserFinishedData data(&book.book);
        while (!done.load()) {
            PageIndexHandle page(0, 0);
            int steps = 0;
            while (data.getNextPage(&page) == 1 && steps < 1000) {
                ++steps;
            }
            data.getPageIndexByPosition(positionOf(3, 10, 0));
            data.getPageIndexByHtmlFileName(book.prefix + "c9.xhtml#p5");
            data.getTotalPageCount();
        }
    });
    const int code = book.run(positionOf(11, 0, 0), true);
    done = true;
    reader.join();
    ASSERT_EQ(code, ParseResult::Success);

    BookParserFinishedData data(&book.book);
    PageIndexHandle page(0, 0);
    int pages = 1;
    while (data.getNextPage(&page) == 1) {
        ++pages;
    }
    EXPECT_EQ(pages, book.model()->getTotalPageCount());
    EXPECT_EQ(data.getPageIndexByPosition(book.pageStart(3, 1))->pageIndex, 1);
}

// The host keeps what a query gave it (the page of an anchor, a page style,
// an image size) while a re-layout writes the model's records again: what it
// holds is its own copy, which the re-layout neither writes nor frees.
TEST(BookParseWorkServiceTest, AnswersHeldAcrossAReLayoutAreTheHostsOwn)
{
    PipelineBook book(16);
    ASSERT_EQ(book.run(0, true), ParseResult::Success);
    BookParserFinishedData data(&book.book);
    const std::string anchor = book.prefix + "c9.xhtml#p30";
    const std::unique_ptr<PageIndexHandle> held = data.getPageIndexByHtmlFileName(anchor);
    ASSERT_NE(held, nullptr);
    const PageIndexHandle before = *held;
    std::unique_ptr<TextStyle> style = data.getPageStyleByPageIndex(held.get());

    book.client->fake.area().fontSize *= 2;
    std::atomic<bool> done{false};
    int code = -1;
    std::thread relayout([&book, &done, &code] {
        code = book.run(positionOf(8, 0, 0), false);
        done = true;
    });
    long reads = 0;
    while (!done.load()) {
        reads += held->blockIndex + held->pageIndex;
        if (style) {
            reads += style->textAlignment;
        }
        const std::unique_ptr<PageIndexHandle> fresh = data.getPageIndexByHtmlFileName(anchor);
        reads += fresh ? fresh->pageIndex : 0;
        style = data.getPageStyleByPageIndex(held.get());
        data.getImageThumbnailSize(9, 0);
    }
    relayout.join();
    ASSERT_EQ(code, ParseResult::Success) << reads;
    EXPECT_EQ(held->blockIndex, before.blockIndex);
    EXPECT_EQ(held->pageIndex, before.pageIndex);
    const std::unique_ptr<PageIndexHandle> after = data.getPageIndexByHtmlFileName(anchor);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->blockIndex, 9);
    EXPECT_GE(after->pageIndex, before.pageIndex) << "larger text moves the anchor on, never back";
}

TEST(BookParseWorkServiceTest, EachRunListsTheBooksImagesAnew)
{
    // Images live in archives: the chapters move into one.
    PipelineBook book(6);
    book.writeChapter(1, 30, "<img src=\"i.png\"/>");
    book.writeChapter(4, 30, "<img src=\"i.png\"/>");
    ZipFixture zip;
    for (const std::string& name : book.names) {
        zip.deflated(name, TempDir::read(book.prefix + name));
    }
    zip.stored("i.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x40\0\0\0\x20\x08\x02\0\0\0\0\0\0\0", 33));
    book.prefix = zip.writeTo(book.folder.file("images.epub")) + FSManager::Instance()->fileNameDelimiter();
    auto images = [&book] {
        BookModel& model = *book.model();
        return model.getImageBlockIndexVector()->size() + model.getImageBlockIndexVector2()->size();
    };
    ASSERT_EQ(book.run(positionOf(3, 0, 0), true), ParseResult::Success) << book.information;
    ASSERT_EQ(images(), 2u);
    ASSERT_EQ(book.run(positionOf(0, 0, 0), false), ParseResult::Success) << book.information;
    EXPECT_EQ(images(), 2u);
}
