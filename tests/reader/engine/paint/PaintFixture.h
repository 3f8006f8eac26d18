/*
 * Sets up a page painter over test data, so that tests can lay out, mark and draw pages of known
 * size. The painter is built over the facade, and the facade in turn returns the painter's page
 * and the store of marks, so the two are joined only once both exist. A test gives the facade its
 * paragraphs, sets page starts and cursors, adds marks, and then lets the painter prepare the
 * page.
 */
#pragma once

#include "app/foundation/theme/PageStyle.h"
#include "core/foundation/model/Book.h"
#include "reader/engine/layout/ElementArea.h"
#include "reader/engine/layout/Page.h"
#include "reader/engine/layout/TextLine.h"
#include "reader/engine/layout/TextPage.h"
#include "reader/engine/layout/TextPageService.h"
#include "reader/engine/paint/PagePaintService.h"
#include "reader/engine/stress/StressServiceImpl.h"
#include "reader/engine/stress/TextStress.h"
#include "tests/reader/engine/support/FixedWidthReadService.h"
#include "tests/reader/engine/support/RecordingReadArea.h"
#include "tests/reader/engine/support/StressRecord.h"
#include "tests/support/qt/TestDatabase.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <atomic>

#include <memory>

// A painter whose book pictures come from the test, counted; the decoder
// reads them on its thread, so the test sets the picture before it draws.
class CountingPagePaintService : public PagePaintService {
public:
    CountingPagePaintService(Book* book, AbstractReadService* service, bool debug)
        : PagePaintService(book, service, debug)
    {
        setPictureReader([this](const std::string&, const std::string&) {
            // Counted before the picture is looked at, so a read that finds a null picture counts
            // too and returns empty bytes.
            ++reads;
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            if (!picture.isNull()) picture.save(&buffer, "PNG");
            return bytes;
        });
    }

    QImage picture;
    // Atomic because the decoder's thread counts while the test's thread reads the number.
    std::atomic<int> reads{0};
};

// A facade whose page is the painter's and whose marks live in a real store.
class PaintingReadService : public FixedWidthReadService {
public:
    using FixedWidthReadService::FixedWidthReadService;

    // Neither pointer is owned. The fixture sets them after construction, and getPage follows
    // painter unchecked, so it must not be called earlier.
    PagePaintService* painter = nullptr;
    StressService* stressService = nullptr;

    Page* getPage() override { return painter->getPage(); }
    StressService* getStressService() override { return stressService; }
};

// A painter over hand-made paragraphs: reading area 240 x 430 per page, rows
// of 180 pixels, text size 18 (an ASCII character 9 pixels wide).
class PaintFixture : public ::testing::Test {
protected:
    PaintFixture() : settings("paint-user", "1", nullptr), facade(&settings, &data)
    {
        settings.initRowBothEndsChar();
        settings.setReaderAreaSize(QSize(240, 430));
        settings.setDefaultFontName(QStringLiteral("WenQuanYi Micro Hei"));
        book.bookId = "42";
        // The store receives the facade while the facade's painter is still null; the circle
        // closes further down, once the painter is built.
        store = std::make_unique<StressServiceImpl>(&book, &facade.user, &facade);
        theme.id = "4";
        // The four colours differ, so a drawn pixel can tell which of them was used.
        theme.textColor = "#101010";
        theme.backgroundColor = "#ffffff";
        theme.linkColor = "#0000ee";
        theme.markedTextColor = "#ee0000";
        window.pageStyle = &theme;
        facade.readArea = &window;
        painter = std::make_unique<CountingPagePaintService>(&book, &facade, false);
        facade.painter = painter.get();
        facade.stressService = store.get();
        // Rows of 180 in a page 240 wide leave 60 pixels over, 30 of them before the row.
        painter->getTextPageService()->setReadAreaConfig(smallReadArea(180));
    }

    // Page k of block 0 starts at the given element of paragraph 0.
    void pageStarts(std::initializer_list<int> elements)
    {
        // The position in the list is the page number: pageStarts({2, 12}) puts page 0 at element
        // 2 and page 1 at element 12.
        int k = 0;
        for (int element : elements) {
            data.pageStarts[{0, k++}] = Position(0, 0, element);
        }
    }

    // The indexes are pages of block 0. A negative one passes a default-built handle, not a null
    // pointer, so cursors(mode, 0, 1, -1) gives page 0, page 1 and no right end.
    void cursors(PageIndexService::PageNum mode, int left, int right, int rightEnd)
    {
        facade.pageIndex.setPageNum(mode);
        const PageIndexHandle none;
        const PageIndexHandle l(0, left), r(0, right), e(0, rightEnd);
        facade.pageIndex.setPageIndexLeft(left < 0 ? &none : &l);
        facade.pageIndex.setPageIndexRight(right < 0 ? &none : &r);
        facade.pageIndex.setPageIndexRightEnd(rightEnd < 0 ? &none : &e);
    }

    // Both ends are included: mark(type, 3, 5) covers elements 3, 4 and 5. Add marks before
    // preparing the page, since preparing is what lists them on it.
    TextStress* mark(int type, int fromElement, int toElement)
    {
        return store->addStressToMemory(stressRecord(type, Position::makeStaticNumber(0, 0, fromElement),
                                                     Position::makeStaticNumber(0, 0, toElement)));
    }

    // Members are built in this order, so settings and data exist when the facade takes their
    // addresses. They are destroyed in reverse, so the painter goes first, while the book, facade,
    // store, theme and window still exist.
    TestDatabase database;
    Book book;
    ConfigCoreService settings;
    LayoutParseData data;
    PaintingReadService facade;
    std::unique_ptr<StressServiceImpl> store;
    PageStyle theme;
    RecordingReadArea window;
    std::unique_ptr<CountingPagePaintService> painter;
};
