#pragma once

#include "app/foundation/config/ConfigBaseService.h"
#include "core/foundation/css/TextStyle.h"
#include "core/foundation/model/Book.h"
#include "reader/engine/api/SDKParaInfo.h"
#include "reader/engine/config/ConfigCoreService.h"
#include "reader/engine/facade/ReaderServiceFinal.h"
#include "reader/engine/history/BookReadHistoryService.h"
#include "reader/engine/layout/Page.h"
#include "reader/engine/layout/TextLine.h"
#include "reader/engine/layout/TextPage.h"
#include "tests/reader/engine/support/FixedWidthReadService.h"
#include "tests/reader/engine/support/RecordingReadArea.h"
#include "tests/support/FakeLocalService.h"
#include "tests/support/qt/TestDatabase.h"

#include <QMutex>
#include <QMutexLocker>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

// Parse results of a book as far as the parse has paginated it: the page
// starts per block, the total once numbered, and the links.
class KnownPages : public LayoutParseData {
public:
    std::map<int, std::vector<Position>> pages;
    int total = 0;
    // Positions at or past it lie beyond the book.
    qint64 bookEnd = LLONG_MAX;
    // Pages that the cursors can reach but whose start the tables do not give.
    std::vector<std::pair<int, int>> withoutStart;
    // Pages the parse is still filling: their start is known, their end not.
    std::set<std::pair<int, int>> stillFilled;
    std::map<std::pair<int, int>, PageIndexHandle> inBookLinks;
    std::map<std::pair<int, int>, std::string> webLinks;
    // The page style's background picture of every page ("" for none).
    std::string backgroundImage;
    std::map<std::pair<int, int>, Catalog*> catalogs;
    // When set, every turn checks that the reading mutex is held.
    QMutex* readingMutex = nullptr;
    bool turnedWithoutMutex = false;

    bool known(const PageIndexHandle* h) const
    {
        const auto found = pages.find(h->blockIndex);
        return found != pages.end() && h->pageIndex >= 0 && h->pageIndex < static_cast<int>(found->second.size());
    }

    void getPositionByPageIndex(PageIndexHandle* h, Position* position) override
    {
        for (const auto& missing : withoutStart) {
            if (missing == std::make_pair(h->blockIndex, h->pageIndex)) return;
        }
        if (known(h)) position->setPosition(&pages[h->blockIndex][h->pageIndex]);
    }
    bool getNextPage(PageIndexHandle* h) override
    {
        checkMutex();
        if (!known(h)) return false;
        if (h->pageIndex + 1 < static_cast<int>(pages[h->blockIndex].size())) {
            ++h->pageIndex;
            return true;
        }
        for (auto it = pages.upper_bound(h->blockIndex); it != pages.end(); ++it) {
            if (!it->second.empty()) {
                *h = PageIndexHandle(it->first, 0);
                return true;
            }
        }
        return false;
    }
    bool getPreviousPage(PageIndexHandle* h) override
    {
        checkMutex();
        if (!known(h)) return false;
        if (h->pageIndex > 0) {
            --h->pageIndex;
            return true;
        }
        for (auto it = std::make_reverse_iterator(pages.lower_bound(h->blockIndex)); it != pages.rend(); ++it) {
            if (!it->second.empty()) {
                *h = PageIndexHandle(it->first, static_cast<int>(it->second.size()) - 1);
                return true;
            }
        }
        return false;
    }
    bool isPageWhole(PageIndexHandle* h) override
    {
        return known(h) && stillFilled.count({h->blockIndex, h->pageIndex}) == 0;
    }
    int getTotalPageCount() override { return total; }
    // Pages are numbered through the blocks from 0.
    int getPageIndex(PageIndexHandle* h) override
    {
        int before = 0;
        for (auto it = pages.begin(); it != pages.end() && it->first < h->blockIndex; ++it) {
            before += static_cast<int>(it->second.size());
        }
        return before + h->pageIndex;
    }
    std::unique_ptr<TextStyle> getPageStyleByPageIndex(PageIndexHandle*) override
    {
        if (backgroundImage.empty()) return nullptr;
        auto style = std::make_unique<TextStyle>();
        style->backgroundImage = backgroundImage;
        return style;
    }
    Catalog* getCatalogByPageIndexHandle(PageIndexHandle* h) override
    {
        const auto found = catalogs.find({h->blockIndex, h->pageIndex});
        return found == catalogs.end() ? nullptr : found->second;
    }
    std::unique_ptr<PageIndexHandle> getPageIndexByPosition(qint64 number) override
    {
        auto found = std::make_unique<PageIndexHandle>();
        if (number >= bookEnd) return found;
        for (const auto& block : pages) {
            for (std::size_t p = 0; p < block.second.size(); ++p) {
                if (block.second[p].getCurrentNumber() <= number) *found = PageIndexHandle(block.first, int(p));
            }
        }
        return found;
    }
    std::unique_ptr<PageIndexHandle> getPageIndexByHyperlinkId(int block, int id) override
    {
        const auto found = inBookLinks.find({block, id});
        return found == inBookLinks.end() ? nullptr : std::make_unique<PageIndexHandle>(found->second);
    }
    std::string getHttpAddressByHyperlinkId(int block, int id) override
    {
        const auto found = webLinks.find({block, id});
        return found == webLinks.end() ? std::string() : found->second;
    }

private:
    void checkMutex()
    {
        if (readingMutex != nullptr && readingMutex->tryLock()) {
            readingMutex->unlock();
            turnedWithoutMutex = true;
        }
    }
};

// The facade over hand-made paragraphs with the fixed-width test measuring
// (an ASCII character is half the text size wide, any other the text size).
class TestFacade : public ReaderServiceFinal {
public:
    using ReaderServiceFinal::ReaderServiceFinal;

    std::map<std::pair<int, int>, std::unique_ptr<TextParagraphService>> paragraphs;
    // Paragraphs whose reading fails as an element index outside them would.
    std::set<std::pair<int, int>> faulty;
    // How often each paragraph was asked for.
    std::map<std::pair<int, int>, int> loads;

    // How often a paragraph of the block was asked for.
    int blockLoads(int block) const
    {
        int count = 0;
        for (const auto& [at, times] : loads) {
            count += at.first == block ? times : 0;
        }
        return count;
    }

    TextParagraphService* loadTextParagraphService(Position* position) override
    {
        ++loads[{position->getBlockIndex(), position->getParagraphIndex()}];
        if (faulty.count({position->getBlockIndex(), position->getParagraphIndex()}) != 0) {
            throw std::out_of_range("element index outside the paragraph");
        }
        const auto found = paragraphs.find({position->getBlockIndex(), position->getParagraphIndex()});
        return found == paragraphs.end() ? nullptr : found->second.get();
    }
    int getCharWidth(int fontSize, QString text) override
    {
        return FakeLocalService::widthOf(fontSize, text.toStdString());
    }
};

// One open book: the reading settings of user 7 for book 42, a one-thread
// work pool, the recording window and the facade over KnownPages. Text size
// 18: an ASCII character is 9 pixels wide. Elements 0 and 1 of a paragraph
// are its control and style, its characters begin at element 2. The reading
// mutex is the window's: every test checks that page turns run under it and
// that no callback reaches the window while it is held.
class FacadeFixture : public ::testing::Test {
protected:
    static constexpr int Width = 400;
    static constexpr int Height = 430;

    FacadeFixture()
    {
        book.bookId = "42";
        book.path = "/nonexistent/42.epub";
        pool.setMaxThreadCount(1);
        ConfigBaseService(ConfigCoreService::dataBaseName()).init();
    }

    // The window drains its work pool before it lets the facade go: queued
    // read-position saves call the facade.
    ~FacadeFixture() override
    {
        close();
        EXPECT_EQ(area.underMutex, std::vector<std::string>{});
    }
    void close()
    {
        pool.waitForDone();
        if (facade != nullptr) {
            EXPECT_FALSE(data->turnedWithoutMutex);
        }
        facade.reset();
        data = nullptr;
    }

    void open(PageIndexService::PageNum mode, const QString& userId = QStringLiteral("7"))
    {
        close();
        user = std::make_unique<SDKParaInfo>(userId, "app", "key");
        config = std::make_unique<ConfigCoreService>(userId, "42", nullptr);
        config->initRowBothEndsChar();
        config->setReaderAreaSize(QSize(Width, Height));
        config->setPageNum(mode);
        auto* pageIndex = new PageIndexService();
        pageIndex->setPageNum(mode);
        facade = std::make_unique<TestFacade>(&book, user.get(), &area, config.get(), pageIndex, &pool, false);
        facade->setReadingMutex(&readingMutex);
        auto owned = std::make_unique<KnownPages>();
        data = owned.get();
        data->readingMutex = &readingMutex;
        facade->createParagraphBuilder(std::move(owned));
        area.store = facade->getStressService();
        area.readingMutex = &readingMutex;
    }

    TextParagraphService* paragraph(int block, int index, const std::string& text)
    {
        auto* p = ParagraphMaker::make(block, index, text);
        facade->paragraphs[{block, index}].reset(p);
        int& count = data->paragraphCounts[block];
        count = std::max(count, index + 1);
        // Its block's data is in the file, as the parse writes it.
        data->lengths[block] = 1;
        return p;
    }

    // One paragraph per page: page p of a block starts paragraph p.
    void pagesOfParagraphs(int block, int count)
    {
        for (int p = 0; p < count; ++p) {
            paragraph(block, p, "page " + std::to_string(block) + "." + std::to_string(p));
            data->pages[block].emplace_back(block, p, 0);
        }
    }

    // Shows the page as the window does after finishPart.
    void show(int block, int page)
    {
        QMutexLocker locker(&readingMutex);
        PageIndexHandle h(block, page);
        facade->handleNextPageIndex(&h);
        facade->preparePage();
    }

    static std::pair<int, int> at(const PageIndexHandle* h) { return {h->blockIndex, h->pageIndex}; }
    std::pair<int, int> left() { return at(facade->getPageIndexService()->getPageIndexLeft()); }
    std::pair<int, int> right() { return at(facade->getPageIndexService()->getPageIndexRight()); }
    std::pair<int, int> rightEnd() { return at(facade->getPageIndexService()->getPageIndexRightEnd()); }

    // The saved reading position once the queued saves have run; -1 for none.
    qint64 saved(const QString& userId = QStringLiteral("7"))
    {
        pool.waitForDone();
        const auto row = BookReadHistoryService().loadHistory("42", userId);
        return row ? row->number : -1;
    }

    static qint64 number(int block, int paragraph, int element)
    {
        return Position::makeStaticNumber(block, paragraph, element);
    }

    // The area of the shown left page that holds the character element.
    ElementArea* areaAt(int block, int paragraph, int element, bool rightSide = false)
    {
        TextPage* side = rightSide ? facade->getPage()->rightPage.get() : facade->getPage()->leftPage.get();
        for (TextLine* line : side->lines) {
            for (ElementArea* a : line->areas) {
                if (a->position.getCurrentNumber() == number(block, paragraph, element)) return a;
            }
        }
        return nullptr;
    }

    static QPoint centre(const ElementArea* a) { return QPoint((a->xStart + a->xEnd) / 2, (a->yStart + a->yEnd) / 2); }

    TestDatabase database;
    Book book;
    QMutex readingMutex;
    RecordingReadArea area;
    QThreadPool pool;
    std::unique_ptr<SDKParaInfo> user;
    std::unique_ptr<ConfigCoreService> config;
    KnownPages* data = nullptr;
    std::unique_ptr<TestFacade> facade;
};
