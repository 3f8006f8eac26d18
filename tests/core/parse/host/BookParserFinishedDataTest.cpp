#include "core/parse/host/BookParserFinishedData.h"

#include "core/foundation/block/TextModel.h"
#include "core/foundation/css/TextStyle.h"
#include "core/foundation/model/BookModel.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

// Found by argument-dependent lookup, so at global scope; internal to this file.
static bool operator==(const PageIndexHandle& a, const PageIndexHandle& b)
{
    return a.blockIndex == b.blockIndex && a.pageIndex == b.pageIndex;
}

static std::ostream& operator<<(std::ostream& out, const PageIndexHandle& handle)
{
    return out << "(" << handle.blockIndex << ", " << handle.pageIndex << ")";
}

namespace {

using Handle = PageIndexHandle;

long long number(int block, int paragraph, int element)
{
    return Position::makeStaticNumber(block, paragraph, element);
}

// Records the pages of one block as the paginator does: page starts and the
// page-count entry, under the table lock.
void recordPages(BookModel& model, int block, const std::vector<Position>& starts)
{
    std::lock_guard<std::mutex> lock(model.getTableLock());
    BookModel::PageMap& pages = (*model.getBlockPageIndexMap())[block];
    for (std::size_t page = 0; page < starts.size(); ++page) {
        pages[static_cast<int>(page)] = starts[page];
    }
    pages[BookModel::BlockTotalPageCount] = Position(static_cast<int>(starts.size()), 0, 0);
}

// Numbers the pages of the whole book as the pipeline does, under the table lock.
void numberPages(BookModel& model)
{
    std::lock_guard<std::mutex> lock(model.getTableLock());
    int page = 1;
    for (auto& [block, pages] : *model.getBlockPageIndexMap()) {
        auto count = pages.find(BookModel::BlockTotalPageCount);
        const int n = count == pages.end() ? 0 : count->second.getBlockIndex();
        for (int k = 0; k < n && pages.count(k); ++k) {
            (*model.getTotalPageIndexMap())[block][k] = page;
            (*model.getPageIndexPositionMap())[page] = Handle(block, k);
            ++page;
        }
    }
    model.setTotalPageCount(page - 1);
}

void recordAddress(BookModel& model, const std::string& address, int block, int page)
{
    std::lock_guard<std::mutex> lock(model.getTableLock());
    (*model.getAddressPageIndexMap())[address] = std::make_shared<Handle>(block, page);
}

Catalog* addCatalogEntry(BookModel& model, const std::string& link)
{
    Catalog* entry = model.getCatalogRoot()->children.emplace_back(std::make_unique<Catalog>()).get();
    entry->link = link;
    entry->index = entry->order = static_cast<int>(model.getCatalogList()->size());
    entry->level = 0;
    model.getCatalogList()->push_back(entry);
    return entry;
}

// Runs write on this thread while two threads keep running query on the
// book, as the reading engine queries during a parse.
void queryWhileWriting(Book& book, const std::function<void(BookParserFinishedData&)>& query,
                       const std::function<void()>& write)
{
    std::atomic<int> readersRunning{0};
    std::atomic<bool> done{false};
    auto reader = [&] {
        BookParserFinishedData queries(&book);
        ++readersRunning;
        while (!done.load()) {
            query(queries);
        }
    };
    std::thread reader1(reader);
    std::thread reader2(reader);
    while (readersRunning.load() < 2) {
        std::this_thread::yield();
    }
    write();
    done = true;
    reader1.join();
    reader2.join();
}

// A hand-built book of five blocks: block 0 has three pages, block 1 none,
// block 2 two, block 3 one, and block 4 is not paginated yet.
class BookParserFinishedDataTest : public ::testing::Test {
protected:
    BookParserFinishedDataTest() : queries(&book)
    {
        book.bookId = "queries-test-book";
        model = BookModel::getBookModel(&book);
        *model->getHtmlFileNames() = {"c1.xhtml", "c2.xhtml", "c3.xhtml", "c4.xhtml", "c5.xhtml"};
        for (int block = 0; block < 5; ++block) {
            (*model->getBlockPageIndexMap())[block];
        }
        recordPages(*model, 0, {Position(0, 0, 0), Position(0, 5, 0), Position(0, 9, 10)});
        recordPages(*model, 1, {});
        recordPages(*model, 2, {Position(2, 0, 0), Position(2, 3, 0)});
        recordPages(*model, 3, {Position(3, 0, 0)});
        numberPages(*model);
        recordAddress(*model, "c1.xhtml", 0, 0);
        recordAddress(*model, "c3.xhtml", 2, 0);
        recordAddress(*model, "c3.xhtml#s2", 2, 1);
        recordAddress(*model, "c4.xhtml", 3, 0);
    }
    ~BookParserFinishedDataTest() override { BookModel::clearBookModel(&book); }

    Handle next(Handle handle)
    {
        lastResult = queries.getNextPage(&handle);
        return handle;
    }
    Handle previous(Handle handle)
    {
        lastResult = queries.getPreviousPage(&handle);
        return handle;
    }
    Handle pageOf(long long position) { return *queries.getPageIndexByPosition(position); }

    Book book;
    BookModel* model;
    BookParserFinishedData queries;
    int lastResult = -1;
};

} // namespace

// One step of page navigation: from a page, the page reached and the result.
struct Step {
    Handle from;
    Handle to;
    int result;
};

TEST_F(BookParserFinishedDataTest, NextPageCrossesBlocksAndStopsAtAnUnpaginatedBlock)
{
    const Step steps[] = {
        {Handle(0, 0), Handle(0, 1), 1},
        {Handle(0, 2), Handle(2, 0), 1},   // past the page-less block 1
        {Handle(2, 1), Handle(3, 0), 1},
        {Handle(3, 0), Handle(3, 0), 0},   // block 4 is not paginated yet: no waiting, no move
        {Handle(-1, 0), Handle(-1, 0), 0},
        {Handle(5, 0), Handle(5, 0), 0},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(next(step.from), step.to) << step.from;
        EXPECT_EQ(lastResult, step.result) << step.from;
    }
    recordPages(*model, 4, {Position(4, 0, 0)});
    EXPECT_EQ(next(Handle(3, 0)), Handle(4, 0));
    // The end of the book.
    EXPECT_EQ(next(Handle(4, 0)), Handle(4, 0));
    EXPECT_EQ(lastResult, 0);
}

TEST_F(BookParserFinishedDataTest, PreviousPageSkipsPagelessBlocksAndStopsAtTheStart)
{
    const Step steps[] = {
        {Handle(0, 2), Handle(0, 1), 1},
        {Handle(2, 0), Handle(0, 2), 1},   // past the page-less block 1
        {Handle(3, 0), Handle(2, 1), 1},
        {Handle(0, 0), Handle(0, 0), 0},
        {Handle(-1, 3), Handle(-1, 3), 0},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(previous(step.from), step.to) << step.from;
        EXPECT_EQ(lastResult, step.result) << step.from;
    }
}

TEST_F(BookParserFinishedDataTest, PreviousPageStopsAtABlockWithoutPageCount)
{
    (*model->getBlockPageIndexMap())[1].clear();
    EXPECT_EQ(previous(Handle(2, 0)), Handle(2, 0));
    EXPECT_EQ(lastResult, 0);
}

// A block a pass is still paginating ends with a page that is still being
// filled: its start is known, but not its end nor what follows it, and no
// position is placed on it, until the block is done.
TEST_F(BookParserFinishedDataTest, TheLastPageOfABlockStillPaginatedIsNotWholeYet)
{
    const auto paginating = [this](bool under) {
        std::lock_guard<std::mutex> lock(model->getTableLock());
        if (under) {
            // A pass that writes no block data: what an earlier run wrote is read.
            (*model->getPaginatingBlocks())[2] = BookModel::EveryPageReadable;
        } else {
            model->getPaginatingBlocks()->erase(2);
        }
    };
    paginating(true);
    const Step steps[] = {
        {Handle(0, 2), Handle(2, 0), 1},
        {Handle(2, 0), Handle(2, 1), 1},  // the page still filled: where the page before ends
        {Handle(2, 1), Handle(2, 1), 0},  // what follows it is not known yet
        {Handle(3, 0), Handle(3, 0), 0},  // back onto it
    };
    for (const Step& step : steps) {
        EXPECT_EQ(step.from == Handle(3, 0) ? previous(step.from) : next(step.from), step.to) << step.from;
        EXPECT_EQ(lastResult, step.result) << step.from;
    }
    Handle whole(2, 0);
    Handle filled(2, 1);
    EXPECT_TRUE(queries.isPageWhole(&whole));
    EXPECT_FALSE(queries.isPageWhole(&filled));
    EXPECT_EQ(pageOf(number(2, 2, 99)), Handle(2, 0));
    EXPECT_EQ(pageOf(number(2, 3, 5)), Handle(-1, -1));

    paginating(false);
    EXPECT_TRUE(queries.isPageWhole(&filled));
    EXPECT_EQ(next(Handle(2, 1)), Handle(3, 0));
    EXPECT_EQ(previous(Handle(3, 0)), Handle(2, 1));
    EXPECT_EQ(pageOf(number(2, 3, 5)), Handle(2, 1));
    Handle absent(4, 0);
    EXPECT_FALSE(queries.isPageWhole(&absent));
}

// A block whose data is still being written: a page is shown only once its
// data can be read too, whether its end is known or not. The reader's block
// is readable page by page, another block once it is done; a page shown
// before its data would stay empty.
TEST_F(BookParserFinishedDataTest, APageIsWholeOnlyOnceItsDataCanBeRead)
{
    struct Case {
        const char* name;
        int readableEnd;
        int wholePages;
    };
    const Case cases[] = {
        {"nothing written yet", BookModel::NoPageReadable, 0},
        {"its first page written", 1, 1},
        {"its first two pages written", 2, 2},
        // Page 2 may still grow.
        {"all it holds written", BookModel::EveryPageReadable, 2},
    };
    const long long onPage[] = {number(0, 2, 0), number(0, 6, 0), number(0, 9, 11)};
    for (const Case& c : cases) {
        {
            std::lock_guard<std::mutex> lock(model->getTableLock());
            (*model->getPaginatingBlocks())[0] = c.readableEnd;
        }
        for (int page = 0; page < 3; ++page) {
            Handle handle(0, page);
            EXPECT_EQ(queries.isPageWhole(&handle), page < c.wholePages) << c.name << " " << page;
            EXPECT_EQ(pageOf(onPage[page]), page < c.wholePages ? Handle(0, page) : Handle(-1, -1))
                << c.name << " " << page;
        }
        // The next block is not reached past an open one.
        EXPECT_EQ(next(Handle(0, 2)), Handle(0, 2)) << c.name;
    }
    {
        std::lock_guard<std::mutex> lock(model->getTableLock());
        model->getPaginatingBlocks()->erase(0);
    }
    Handle last(0, 2);
    EXPECT_TRUE(queries.isPageWhole(&last));
    EXPECT_EQ(pageOf(onPage[2]), Handle(0, 2));
    EXPECT_EQ(next(Handle(0, 2)), Handle(2, 0));
}

// While a run lays the book out again its anchors may still name pages of the
// layout before: they are known once the run has numbered the pages.
TEST_F(BookParserFinishedDataTest, AnchorsAreKnownOnceTheLayoutIsNumbered)
{
    (*model->getHyperlinkIdAddressMap())[0][0] = "c3.xhtml#s2";
    Catalog* section = addCatalogEntry(*model, "c3.xhtml#s2");
    Handle page(2, 1);
    model->setTotalPageCount(0);
    model->setEarlierAnchors(true);
    EXPECT_EQ(queries.getPageIndexByHtmlFileName("c3.xhtml#s2"), nullptr);
    EXPECT_EQ(queries.getPageIndexByHyperlinkId(0, 0), nullptr);
    EXPECT_EQ(queries.getBookCatalog(&page), nullptr);

    numberPages(*model);
    ASSERT_NE(queries.getPageIndexByHtmlFileName("c3.xhtml#s2"), nullptr);
    EXPECT_EQ(*queries.getPageIndexByHyperlinkId(0, 0), Handle(2, 1));
    EXPECT_EQ(queries.getBookCatalog(&page), section);
}

TEST_F(BookParserFinishedDataTest, PageCountsOfBlocks)
{
    EXPECT_EQ(queries.getPageIndexCountInBlock(0), 3);
    EXPECT_EQ(queries.getPageIndexCountInBlock(1), 0);
    EXPECT_EQ(queries.getPageIndexCountInBlock(4), 0);
    EXPECT_EQ(queries.getPageIndexCountInBlock(9), 0);
    // Without a page-count entry, the pages recorded so far.
    (*model->getBlockPageIndexMap())[0].erase(BookModel::BlockTotalPageCount);
    EXPECT_EQ(queries.getPageIndexCountInBlock(0), 3);
}

TEST_F(BookParserFinishedDataTest, PageOfAPosition)
{
    const struct {
        long long position;
        Handle page;
    } cases[] = {
        {number(0, 0, 0), Handle(0, 0)},     // the book's first start
        {number(0, 5, 0), Handle(0, 1)},     // exact start of a page
        {number(0, 7, 3), Handle(0, 1)},     // between two starts
        {number(0, 9, 10), Handle(0, 2)},
        {number(0, 40, 0), Handle(0, 2)},    // bounded by block 2's first page, past the page-less block 1
        {number(2, 2, 99), Handle(2, 0)},
        {number(3, 0, 0), Handle(3, 0)},
        {number(3, 70, 5), Handle(3, 0)},    // after the start of the last page recorded
        {number(1, 0, 0), Handle(-1, -1)},   // earlier blocks are never examined
        {-100000100001LL, Handle(-1, -1)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pageOf(c.position), c.page) << c.position;
    }
}

TEST_F(BookParserFinishedDataTest, StartPositionOfAPageNeverTakesThePageCountEntry)
{
    Position out(7, 7, 7);
    Handle page(0, 2);
    queries.getPositionByPageIndex(&page, &out);
    EXPECT_EQ(out.getCurrentNumber(), number(0, 9, 10));
    EXPECT_EQ(out.getBlockParagraphNumber(), Position(0, 9, 10).getBlockParagraphNumber());

    Position untouched(7, 7, 7);
    for (Handle absent : {Handle(0, BookModel::BlockTotalPageCount), Handle(0, 3), Handle(4, 0), Handle(-1, -1)}) {
        queries.getPositionByPageIndex(&absent, &untouched);
        EXPECT_EQ(untouched.getCurrentNumber(), number(7, 7, 7)) << absent;
    }
    queries.getPositionByPageIndex(nullptr, &untouched);
    queries.getPositionByPageIndex(&page, nullptr);
}

TEST_F(BookParserFinishedDataTest, PageNumbersBothWays)
{
    EXPECT_EQ(queries.getTotalPageCount(), 6);
    Handle page(2, 0);
    EXPECT_EQ(queries.getPageIndex(&page), 4);
    Handle absent(1, 0);
    EXPECT_EQ(queries.getPageIndex(&absent), 0);
    EXPECT_EQ(queries.getPageIndex(nullptr), 0);

    Handle out;
    queries.getPageIndexHandleByPageIndex(6, &out);
    EXPECT_EQ(out, Handle(3, 0));
    queries.getPageIndexHandleByPageIndex(99, &out);
    EXPECT_EQ(out, Handle(-1, -1));
    queries.getPageIndexHandleByPageIndex(1, nullptr);
}

TEST_F(BookParserFinishedDataTest, PageOfAnAnchor)
{
    const std::unique_ptr<Handle> anchor = queries.getPageIndexByHtmlFileName("c3.xhtml#s2");
    ASSERT_NE(anchor, nullptr);
    EXPECT_EQ(*anchor, Handle(2, 1));
    EXPECT_NE(anchor.get(), model->getAddressPageIndexMap()->at("c3.xhtml#s2").get()) << "a copy, not the model's own";
    EXPECT_EQ(queries.getPageIndexByHtmlFileName("c9.xhtml"), nullptr);
}

TEST_F(BookParserFinishedDataTest, AFragmentNoElementCarriesLeadsToItsFilesStartOnceTheBookIsLaidOut)
{
    (*model->getHyperlinkIdAddressMap())[0][0] = "c3.xhtml#gone";
    model->setTotalPageCount(0);
    EXPECT_EQ(queries.getPageIndexByHtmlFileName("c3.xhtml#gone"), nullptr);

    numberPages(*model);
    for (const std::string address : {"c3.xhtml#gone", "c3.xhtml#"}) {
        SCOPED_TRACE(address);
        const std::unique_ptr<Handle> start = queries.getPageIndexByHtmlFileName(address);
        ASSERT_NE(start, nullptr);
        EXPECT_EQ(*start, Handle(2, 0));
    }
    ASSERT_NE(queries.getPageIndexByHyperlinkId(0, 0), nullptr);
    EXPECT_EQ(*queries.getPageIndexByHyperlinkId(0, 0), Handle(2, 0));
    EXPECT_EQ(queries.getPageIndexByHtmlFileName("c9.xhtml#s2"), nullptr);
}

TEST_F(BookParserFinishedDataTest, HyperlinkTargetsInsideAndOutsideTheBook)
{
    auto& links = (*model->getHyperlinkIdAddressMap())[0];
    links[0] = "c3.xhtml#s2";
    links[1] = "https://example.com/notes";
    links[2] = "";

    const std::unique_ptr<Handle> inside = queries.getPageIndexByHyperlinkId(0, 0);
    ASSERT_NE(inside, nullptr);
    EXPECT_EQ(*inside, Handle(2, 1));
    EXPECT_EQ(queries.getHttpAddressByHyperlinkId(0, 0), "c3.xhtml#s2");

    EXPECT_EQ(queries.getPageIndexByHyperlinkId(0, 1), nullptr);
    EXPECT_EQ(queries.getHttpAddressByHyperlinkId(0, 1), "https://example.com/notes");

    EXPECT_EQ(queries.getPageIndexByHyperlinkId(0, 2), nullptr);
    EXPECT_EQ(queries.getPageIndexByHyperlinkId(0, 9), nullptr);
    EXPECT_EQ(queries.getPageIndexByHyperlinkId(7, 0), nullptr);
    EXPECT_EQ(queries.getHttpAddressByHyperlinkId(7, 0), "");
}

TEST_F(BookParserFinishedDataTest, CatalogEntryOfAPage)
{
    Catalog* first = addCatalogEntry(*model, "c1.xhtml");
    Catalog* third = addCatalogEntry(*model, "c3.xhtml");
    Catalog* section = addCatalogEntry(*model, "c3.xhtml#s2");
    addCatalogEntry(*model, "outside.xhtml");  // no recorded page: takes no part
    Catalog* fourth = addCatalogEntry(*model, "c4.xhtml");

    const struct {
        Handle page;
        Catalog* entry;
    } cases[] = {{Handle(0, 0), first}, {Handle(0, 2), first}, {Handle(2, 0), third},
                 {Handle(2, 1), section}, {Handle(3, 0), fourth}, {Handle(4, 0), fourth}};
    for (const auto& c : cases) {
        Handle page = c.page;
        EXPECT_EQ(queries.getBookCatalog(&page), c.entry) << c.page;
    }
    EXPECT_EQ(queries.getBookCatalog(nullptr), nullptr);
}

TEST_F(BookParserFinishedDataTest, CatalogEntryFollowsMovedPagesLaterAnchorsAndARebuiltCatalog)
{
    Catalog* first = addCatalogEntry(*model, "c1.xhtml");
    Catalog* late = addCatalogEntry(*model, "c2.xhtml");  // no anchor yet
    Catalog* third = addCatalogEntry(*model, "c3.xhtml");
    Handle page(2, 0);
    EXPECT_EQ(queries.getBookCatalog(&page), third);

    // A re-layout moves an anchor's page in its own handle.
    {
        std::lock_guard<std::mutex> lock(model->getTableLock());
        model->getAddressPageIndexMap()->at("c3.xhtml")->blockIndex = 3;
    }
    EXPECT_EQ(queries.getBookCatalog(&page), first);

    // An anchor recorded after the first answers.
    recordAddress(*model, "c2.xhtml", 1, 0);
    EXPECT_EQ(queries.getBookCatalog(&page), late);

    // The catalog made again, as long as before, with other links.
    {
        std::lock_guard<std::mutex> lock(model->getTableLock());
        model->clearCatalog(model->getCatalogRoot());
        model->getCatalogList()->clear();
    }
    addCatalogEntry(*model, "c1.xhtml");
    Catalog* section = addCatalogEntry(*model, "c3.xhtml#s2");
    addCatalogEntry(*model, "c4.xhtml");
    Handle second(2, 1);
    EXPECT_EQ(queries.getBookCatalog(&second), section);
}

TEST_F(BookParserFinishedDataTest, APageBeforeTheFirstChapterBelongsToIt)
{
    addCatalogEntry(*model, "preface-outside.xhtml");  // no page
    Catalog* third = addCatalogEntry(*model, "c3.xhtml");
    addCatalogEntry(*model, "c4.xhtml");
    Handle early(0, 1);
    EXPECT_EQ(queries.getBookCatalog(&early), third);
}

TEST_F(BookParserFinishedDataTest, WhileTheFirstLayoutIsMadeAPageBeforeTheFirstPagedChapterWaitsForTheEarlierOnes)
{
    // A parse begun inside the book has paginated blocks 2 on; the chapter
    // of block 0 has no page yet, and the book has no page numbers.
    model->setTotalPageCount(0);
    Catalog* first = addCatalogEntry(*model, "c0-not-yet.xhtml");
    Catalog* third = addCatalogEntry(*model, "c3.xhtml");
    const struct {
        const char* name;
        Handle page;
        Catalog* entry;
    } cases[] = {{"before the first paged chapter", Handle(0, 1), nullptr},
                 {"on the first paged chapter's first page", Handle(2, 0), third},
                 {"after it", Handle(3, 0), third}};
    for (const auto& c : cases) {
        Handle page = c.page;
        EXPECT_EQ(queries.getBookCatalog(&page), c.entry) << c.name;
    }
    // Once the book is paginated a chapter that still has no page takes no part.
    numberPages(*model);
    Handle early(0, 1);
    EXPECT_EQ(queries.getBookCatalog(&early), third);
    recordAddress(*model, "c0-not-yet.xhtml", 0, 0);
    EXPECT_EQ(queries.getBookCatalog(&early), first);
}

TEST_F(BookParserFinishedDataTest, CatalogWithoutPagesGivesNothing)
{
    Handle page(0, 0);
    EXPECT_EQ(queries.getBookCatalog(&page), nullptr);
    addCatalogEntry(*model, "outside.xhtml");
    EXPECT_EQ(queries.getBookCatalog(&page), nullptr);
    EXPECT_EQ(queries.getCatalog(), model->getCatalogRoot());
    EXPECT_EQ(queries.getCatalogList(), model->getCatalogList());
    EXPECT_EQ(queries.getNoRepetitionCatalogList(), model->getNoRepetitionCatalogList());
}

TEST_F(BookParserFinishedDataTest, BlockAndParagraphAddresses)
{
    *model->getBlockIndexDataFileMap() = {{0, "/cache//a_b.cache"}, {1, "/cache//a_b.cache"}};
    *model->getBlockAddressTable() = {{0, 0}, {1, 120}, {2, 300}};
    *model->getBlockDataLengthTable() = {{0, 120}, {1, 180}};
    (*model->getAddressTable())[0] = {{0, 0}, {1, 20}, {2, 55}};

    EXPECT_EQ(queries.getBlockCount(), 3);
    EXPECT_EQ(queries.getDataFileNameByIndex(1), "/cache//a_b.cache");
    EXPECT_EQ(queries.getDataFileNameByIndex(5), "");
    EXPECT_EQ(queries.getBlockAddress(1), 120);
    EXPECT_EQ(queries.getBlockAddress(7), 0);
    EXPECT_EQ(queries.getBlockDataSize(1), 180);
    EXPECT_EQ(queries.getBlockDataSize(2), 0);
    EXPECT_EQ(queries.getParagraphCountInBlock(0), 3);
    EXPECT_EQ(queries.getParagraphCountInBlock(1), 0);
    EXPECT_EQ(queries.getParagraphAddress(0, 2), 55);
    EXPECT_EQ(queries.getParagraphAddress(0, 3), -1);
    EXPECT_EQ(queries.getParagraphAddress(4, 0), -1);
}

TEST_F(BookParserFinishedDataTest, ImagesAndPageStyles)
{
    (*model->getBlockIndexImagePathMap())[2][0] = "OEBPS/Images/a.png";
    (*model->getBlockIndexImageThumbnailSizeMap())[2][0] = ReaderImageSizeHY(300, 200);
    *model->getImageBlockIndexVector() = {200000, 300000};
    *model->getImageBlockIndexPositionVector() = {number(2, 1, 0), number(3, 0, 4)};
    TextStyle* style = ((*model->getPageStyleMap())[2] = std::make_unique<TextStyle>()).get();
    style->textAlignment = 3;

    EXPECT_EQ(queries.getBlockIndexImagePath(2, 0), "OEBPS/Images/a.png");
    EXPECT_EQ(queries.getBlockIndexImagePath(2, 1), "");
    const std::unique_ptr<ReaderImageSizeHY> size = queries.getImageThumbnailSize(2, 0);
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->width, 300);
    EXPECT_EQ(size->height, 200);
    EXPECT_EQ(queries.getImageThumbnailSize(2, 1), nullptr);
    EXPECT_EQ(queries.getImageThumbnailSize(0, 0), nullptr);
    // Block 0 lists a picture but has none sized; block 9 is not in the book.
    (*model->getBlockIndexImagePathMap())[0][0] = "OEBPS/Images/b.png";
    (*model->getBlockIndexImageThumbnailSizeMap())[0];
    EXPECT_TRUE(queries.hasSizedImages(2));
    EXPECT_FALSE(queries.hasSizedImages(0));
    EXPECT_FALSE(queries.hasSizedImages(9));

    EXPECT_EQ(queries.getImagePositionByIndex(1), number(3, 0, 4));
    EXPECT_EQ(queries.getImagePositionByIndex(2), -1);
    EXPECT_EQ(queries.getImagePositionByIndex(-1), -1);
    EXPECT_EQ(queries.getImageBlockIndexVector(), model->getImageBlockIndexVector());

    Handle page(2, 1);
    const std::unique_ptr<TextStyle> copy = queries.getPageStyleByPageIndex(&page);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy.get(), style);
    EXPECT_EQ(copy->textAlignment, 3);
    Handle other(1, 0);
    EXPECT_EQ(queries.getPageStyleByPageIndex(&other), nullptr);
    EXPECT_EQ(queries.getPageStyleByPageIndex(nullptr), nullptr);
}

TEST(BookParserFinishedDataCleared, QueriesOnABookWithoutModelNeverCreateOne)
{
    Book book;
    book.bookId = "queries-cleared-book";
    BookModel::getBookModel(&book);
    BookModel::clearBookModel(&book);
    BookParserFinishedData queries(&book);

    Handle page(0, 0);
    EXPECT_EQ(queries.getTotalPageCount(), 0);
    EXPECT_EQ(queries.getBlockCount(), 0);
    EXPECT_EQ(queries.getNextPage(&page), 0);
    EXPECT_EQ(queries.getPreviousPage(&page), 0);
    EXPECT_EQ(*queries.getPageIndexByPosition(0), Handle(-1, -1));
    EXPECT_EQ(queries.getPageIndexByHtmlFileName("c1.xhtml"), nullptr);
    EXPECT_EQ(queries.getPageIndexByHyperlinkId(0, 0), nullptr);
    EXPECT_EQ(queries.getParagraphAddress(0, 0), -1);
    EXPECT_EQ(queries.getImagePositionByIndex(0), -1);
    EXPECT_EQ(queries.getCatalog(), nullptr);
    EXPECT_EQ(queries.getCatalogList(), nullptr);
    EXPECT_EQ(queries.getBookCatalog(&page), nullptr);
    EXPECT_EQ(queries.getPageStyleByPageIndex(&page), nullptr);
    Handle out(3, 3);
    queries.getPageIndexHandleByPageIndex(1, &out);
    EXPECT_EQ(out, Handle(-1, -1));
    EXPECT_EQ(BookModel::findBookModel(&book), nullptr);
}

// A block's paragraphs appear to queries all at once, when the encoder has
// written the block, while later blocks are still being encoded; a block with
// a length has its final address, as the reading engine reads them (length
// first).
TEST(BookParserFinishedDataConcurrency, ParagraphAndBlockQueriesSeeWholeBlocksWhileOthersAreEncoded)
{
    constexpr int Blocks = 30;
    constexpr int Paragraphs = 300;
    Book book;
    book.bookId = "paragraph-queries-concurrency-book";
    BookModel& model = *BookModel::getBookModel(&book);
    for (int block = 0; block < Blocks; ++block) {
        model.prepareBlock(block);
    }
    TempDir dir;
    TextModel encoder(model.getBlockAddressTable(), model.getBlockDataLengthTable(), model.getAddressTable(),
                      dir.file("a_blocks"), &model.getTableLock());

    std::atomic<int> partialBlocks{0};
    std::atomic<int> unwritten{0};
    // Every block encodes the same paragraphs, so block b starts at b lengths.
    std::atomic<int> misplacedBlocks{0};
    queryWhileWriting(
        book,
        [&](BookParserFinishedData& queries) {
            for (int block = 0; block < Blocks; ++block) {
                const int count = queries.getParagraphCountInBlock(block);
                if (count != 0 && count != Paragraphs) {
                    ++partialBlocks;
                }
                queries.getParagraphAddress(block, count - 1);
                const long long length = queries.getBlockDataSize(block);
                if (length != 0 && queries.getBlockAddress(block) != block * length) {
                    ++misplacedBlocks;
                }
            }
        },
        [&] {
            for (int block = 0; block < Blocks; ++block) {
                encoder.beginBlock(block);
                for (int paragraph = 0; paragraph < Paragraphs; ++paragraph) {
                    encoder.beginParagraph(paragraph);
                    encoder.addText({"text"});
                }
                if (!encoder.flush()) {
                    ++unwritten;
                }
            }
        });

    EXPECT_EQ(unwritten.load(), 0);
    EXPECT_EQ(partialBlocks.load(), 0);
    EXPECT_EQ(misplacedBlocks.load(), 0);
    BookParserFinishedData queries(&book);
    for (int block = 0; block < Blocks; ++block) {
        EXPECT_EQ(queries.getParagraphCountInBlock(block), Paragraphs) << block;
        EXPECT_EQ(queries.getBlockAddress(block), block * queries.getBlockDataSize(0)) << block;
    }
    BookModel::clearBookModel(&book);
}

// The test thread records pages, anchors and page numbers under the table lock
// while two readers keep querying, as the reading engine does during a parse.
TEST(BookParserFinishedDataConcurrency, QueriesRunWhileAWriterRecordsPages)
{
    constexpr int Blocks = 40;
    constexpr int PagesPerBlock = 6;
    Book book;
    book.bookId = "queries-concurrency-book";
    BookModel& model = *BookModel::getBookModel(&book);
    for (int block = 0; block < Blocks; ++block) {
        model.getHtmlFileNames()->push_back("c" + std::to_string(block) + ".xhtml");
        (*model.getBlockPageIndexMap())[block];
        (*model.getTotalPageIndexMap())[block];
    }
    for (int block = 0; block < Blocks; block += 4) {
        addCatalogEntry(model, "c" + std::to_string(block) + ".xhtml");
    }

    const auto query = [](BookParserFinishedData& queries) {
        Handle cursor(0, 0);
        while (queries.getNextPage(&cursor) == 1) {
        }
        Handle back = cursor;
        queries.getPreviousPage(&back);
        queries.getPageIndexByPosition(number(cursor.blockIndex, 5, 0));
        queries.getPageIndexByHtmlFileName("c3.xhtml");
        queries.getBookCatalog(&cursor);
        queries.getPageIndex(&cursor);
        queries.getTotalPageCount();
        Position start;
        queries.getPositionByPageIndex(&cursor, &start);
    };
    queryWhileWriting(book, query, [&] {
        for (int block = 0; block < Blocks; ++block) {
            for (int page = 0; page < PagesPerBlock; ++page) {
                {
                    std::lock_guard<std::mutex> lock(model.getTableLock());
                    BookModel::PageMap& pages = (*model.getBlockPageIndexMap())[block];
                    pages[page] = Position(block, page * 10, 0);
                    pages[BookModel::BlockTotalPageCount] = Position(page + 1, 0, 0);
                }
                // Paginating takes a while; let the readers in between records.
                std::this_thread::sleep_for(std::chrono::microseconds(20));
            }
            recordAddress(model, "c" + std::to_string(block) + ".xhtml", block, 0);
        }
        numberPages(model);
    });

    BookParserFinishedData queries(&book);
    Handle cursor(0, 0);
    int pages = 1;
    while (queries.getNextPage(&cursor) == 1) {
        ++pages;
    }
    EXPECT_EQ(pages, Blocks * PagesPerBlock);
    EXPECT_EQ(queries.getTotalPageCount(), Blocks * PagesPerBlock);
    EXPECT_EQ(cursor, Handle(Blocks - 1, PagesPerBlock - 1));
    BookModel::clearBookModel(&book);
}
