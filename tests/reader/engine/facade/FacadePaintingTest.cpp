#include "app/foundation/theme/PageStyle.h"
#include "core/foundation/io/FSManager.h"
#include "core/foundation/model/Catalog.h"
#include "core/parse/host/FirstPageHold.h"
#include "reader/engine/api/StressType.h"
#include "reader/engine/paint/PagePaintService.h"
#include "reader/engine/stress/TextSelection.h"
#include "tests/reader/engine/facade/FacadeFixture.h"
#include "tests/reader/engine/support/PaintCanvas.h"
#include "tests/reader/engine/support/StressRecord.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZipFixture.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QSemaphore>

#include <atomic>
#include <cstdio>

namespace {

// A 40 x 30 PNG of one colour.
std::string png(Qt::GlobalColor colour);

// Painting of a book of one block of five pages, one short paragraph each.
// The reading area is 400 x 430 per page; in double mode the text row runs
// from 80 to 320 and the right page's from 480.
class FacadePaintingTest : public FacadeFixture {
protected:
    void open(PageIndexService::PageNum mode)
    {
        FacadeFixture::open(mode);
        pagesOfParagraphs(0, 5);
        theme.id = "4";
        theme.textColor = "#101010";
        theme.linkColor = "#0000ee";
        theme.markedTextColor = "#ee0000";
        theme.noteMarkImage = ":/reader/reader/noteid.png";
        theme.highlightColors = {"#ff0000", "#00ff00", "#0000ff", "#ffff00", "#00ffff", "#ff00ff"};
        area.pageStyle = &theme;
    }

    // As the window's paint handler: under the reading mutex; the event loop
    // then runs what the facade left for the window.
    QImage paint(PageIndexService::PageNum mode)
    {
        const QImage drawn = paintOnly(mode);
        QCoreApplication::sendPostedEvents();
        return drawn;
    }
    // Painted again once the pictures the paint asked for are made.
    QImage paintMade(PageIndexService::PageNum mode)
    {
        paint(mode);
        facade->getPagePaintService()->waitForPictures();
        return paint(mode);
    }
    // A single-page window on a book whose archive holds one red picture, "i0".
    void openWithRedPicture(const TempDir& dir)
    {
        book.path = dir.file("pictures.epub");
        ZipFixture::epub().stored("i0", png(Qt::red)).writeTo(book.path);
        open(PageIndexService::SinglePage);
    }
    // As the idle after a frame asks for the pictures around the page.
    void askForPicturesAround()
    {
        QMutexLocker locker(&readingMutex);
        facade->askForPicturesAround();
    }
    QImage paintOnly(PageIndexService::PageNum mode)
    {
        QMutexLocker locker(&readingMutex);
        return PaintCanvas::paint(QSize(2 * Width, Height), [&](PaintService* p) { facade->paint(p, mode); });
    }

    static bool blank(const QImage& image, const QRect& part)
    {
        const QImage piece = image.copy(part);
        for (int y = 0; y < piece.height(); ++y) {
            for (int x = 0; x < piece.width(); ++x) {
                if (piece.pixelColor(x, y) != QColor(Qt::white)) return false;
            }
        }
        return true;
    }


    static bool shows(const QImage& image, QColor colour)
    {
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixelColor(x, y) == colour) return true;
            }
        }
        return false;
    }

    static std::unique_ptr<Stress> record(int type, qint64 from, qint64 to, const char* background)
    {
        auto stress = stressRecord(type, from, to);
        stress->background = background;
        return stress;
    }

    // The band below the text where page numbers stand: H - T / 2 = 398 is
    // the number's top line, its baseline 398 + 18 / 4.
    static QRect numberBand(int x) { return QRect(x, 380, Width, 30); }

    PageStyle theme;
};

TEST_F(FacadePaintingTest, NothingIsPaintedBeforeAPageIsShown)
{
    open(PageIndexService::SinglePage);
    const QImage drawn = paint(PageIndexService::SinglePage);
    EXPECT_TRUE(blank(drawn, drawn.rect()));
    EXPECT_TRUE(area.selectedCatalogs.empty());
}

TEST_F(FacadePaintingTest, TheParsesHoldGoesWithThePaintOfThePagePreparedAfterIt)
{
    open(PageIndexService::SinglePage);
    std::atomic<int> released{0};
    const auto hold = [&released] { return std::make_shared<FirstPageHold>([&released] { ++released; }); };

    // A first open: the window paints before the page job has prepared the page.
    facade->holdUntilPainted(hold());
    paint(PageIndexService::SinglePage);
    EXPECT_EQ(released.load(), 0) << "nothing painted yet";
    show(0, 0);
    EXPECT_EQ(released.load(), 0) << "prepared, not painted";
    paintOnly(PageIndexService::SinglePage);
    EXPECT_EQ(released.load(), 0) << "let go once the event loop runs, after the frame is handed on";
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(released.load(), 1);
    paint(PageIndexService::SinglePage);
    EXPECT_EQ(released.load(), 1);

    // A new layout's hold: the page of the layout before, painted meanwhile,
    // is not its page.
    facade->holdUntilPainted(hold());
    paint(PageIndexService::SinglePage);
    EXPECT_EQ(released.load(), 1);
    show(0, 1);
    paint(PageIndexService::SinglePage);
    EXPECT_EQ(released.load(), 2);

    // A window closed before it painted the page lets go of it with the facade.
    facade->holdUntilPainted(hold());
    show(0, 2);
    EXPECT_EQ(released.load(), 2);
    close();
    EXPECT_EQ(released.load(), 3);
}

TEST_F(FacadePaintingTest, ASpreadWithoutARightPagePaintsTheLeftPageAndTheSeparatorOnly)
{
    open(PageIndexService::DoublePage);
    config->setReadAreaSepLineStauts(true);
    facade->setParseFinish(true);
    data->total = 5;
    show(0, 4);  // the last page: the right cursor is (-1, -1)
    ASSERT_EQ(right(), std::make_pair(-1, -1));
    const QImage drawn = paint(PageIndexService::DoublePage);
    EXPECT_FALSE(blank(drawn, QRect(80, 65, 240, 300)));  // the text
    EXPECT_FALSE(blank(drawn, numberBand(0)));
    EXPECT_TRUE(blank(drawn, QRect(Width, 0, Width, Height)));
    // The separator ends at the page edge, centred in height.
    EXPECT_FALSE(blank(drawn, QRect(Width - 30, 0, 30, Height)));

    config->setReadAreaSepLineStauts(false);
    const QImage without = paint(PageIndexService::DoublePage);
    EXPECT_TRUE(blank(without, QRect(Width - 30, 0, 30, 380)));
}

TEST_F(FacadePaintingTest, PageNumbersAppearOnBothPagesOnceTheBookIsNumbered)
{
    open(PageIndexService::DoublePage);
    config->setReadAreaSepLineStauts(false);
    show(0, 1);
    QImage drawn = paint(PageIndexService::DoublePage);
    EXPECT_FALSE(blank(drawn, QRect(Width + 80, 65, 240, 300)));
    EXPECT_TRUE(blank(drawn, numberBand(0)));
    EXPECT_TRUE(blank(drawn, numberBand(Width)));

    facade->setParseFinish(true);
    data->total = 5;
    drawn = paint(PageIndexService::DoublePage);
    EXPECT_FALSE(blank(drawn, numberBand(0)));
    EXPECT_FALSE(blank(drawn, numberBand(Width)));
}

// A turn lays the next spread out in the memory the last one freed: turned
// back, the spread shows exactly what it showed before.
TEST_F(FacadePaintingTest, ASpreadTurnedOnAndBackIsPaintedAsBefore)
{
    open(PageIndexService::DoublePage);
    config->setReadAreaSepLineStauts(true);
    facade->setParseFinish(true);
    data->total = 5;
    show(0, 0);
    const QImage before = paint(PageIndexService::DoublePage);
    ASSERT_FALSE(blank(before, QRect(Width + 80, 65, 240, 300)));

    facade->nextPage();
    ASSERT_EQ(left(), std::make_pair(0, 2));
    const QImage turned = paint(PageIndexService::DoublePage);
    EXPECT_NE(turned, before);

    facade->previousPage();
    ASSERT_EQ(left(), std::make_pair(0, 0));
    EXPECT_EQ(paint(PageIndexService::DoublePage), before);
}

TEST_F(FacadePaintingTest, TheCatalogFollowsTheShownPageUnlessTheUserChoseAnEntry)
{
    Catalog first, second;
    const auto shown = [this] {
        QMutexLocker locker(&readingMutex);
        return facade->shownCatalog();
    };
    open(PageIndexService::DoublePage);
    data->catalogs[{0, 1}] = &first;
    show(0, 1);
    paint(PageIndexService::DoublePage);  // the right page has no entry: the left one's
    data->catalogs[{0, 2}] = &second;
    paint(PageIndexService::DoublePage);
    EXPECT_EQ(area.selectedCatalogs, (std::vector<Catalog*>{&first, &second}));
    EXPECT_EQ(shown(), &second) << "what the window selects before a paint";
    paint(PageIndexService::SinglePage);
    EXPECT_EQ(area.selectedCatalogs.back(), &first);

    // Paints before the window's event loop runs again share one call: the
    // entry of the last.
    area.selectedCatalogs.clear();
    paintOnly(PageIndexService::SinglePage);
    paintOnly(PageIndexService::DoublePage);
    EXPECT_TRUE(area.selectedCatalogs.empty());
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(area.selectedCatalogs, std::vector<Catalog*>{&second});

    // The book cleared before the window's event loop runs: the queued call
    // names no entry of the catalog that went.
    area.selectedCatalogs.clear();
    paintOnly(PageIndexService::SinglePage);
    facade->forgetPaintedCatalog();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(area.selectedCatalogs, std::vector<Catalog*>{nullptr});

    area.selectedCatalogs.clear();
    facade->setUserSelectedCatalog(true);
    paint(PageIndexService::DoublePage);
    EXPECT_TRUE(area.selectedCatalogs.empty());
    EXPECT_EQ(shown(), nullptr);
}

TEST_F(FacadePaintingTest, MarksPaintInTheirPaletteColoursOnTheirSideAndTheSelectionInTheWindowsColour)
{
    open(PageIndexService::DoublePage);
    StressService* store = facade->getStressService();
    // Page 2 is the right page: "page 0.2", characters from element 2.
    store->addStressToMemory(record(StressHighlight, number(0, 2, 2), number(0, 2, 3), "2"));
    show(0, 1);
    ElementArea* onRight = areaAt(0, 2, 2, true);
    ASSERT_NE(onRight, nullptr);
    ASSERT_GE(onRight->xStart, Width);

    ElementArea* onLeft = areaAt(0, 1, 4);
    facade->getSelection()->setTextSelectionStyle("#00ff00");
    QPoint at = centre(onLeft);
    facade->initSelectionParameter(onLeft, &at);

    const QImage drawn = paint(PageIndexService::DoublePage);
    // Highlights reach 2 * (20 / 3) = 12 pixels above the text top.
    const QPoint highOnRight(onRight->xStart + 2, onRight->lineTextTop - 11);
    EXPECT_EQ(drawn.pixelColor(highOnRight), PaintCanvas::overWhite(Qt::blue));
    const QPoint highOnLeft(onLeft->xStart + 2, onLeft->lineTextTop - 11);
    EXPECT_EQ(drawn.pixelColor(highOnLeft), PaintCanvas::overWhite(Qt::green));
    // Painting lists the selection once, however often it paints.
    paint(PageIndexService::DoublePage);
    const auto& listed = facade->getPage()->leftPage->stresses;
    EXPECT_EQ(std::count(listed.begin(), listed.end(), facade->getSelection()), 1);
}

TEST_F(FacadePaintingTest, NoteMarksOfTheLastPaintAnswerClicks)
{
    open(PageIndexService::SinglePage);
    StressService* store = facade->getStressService();
    store->addStressToMemory(record(StressWaveLineNote, number(0, 0, 3), number(0, 0, 5), "1"));
    show(0, 0);
    paint(PageIndexService::SinglePage);
    ElementArea* first = areaAt(0, 0, 3);
    ASSERT_NE(first, nullptr);
    QPoint onMark(first->xStart, first->lineTextTop - 1);
    Stress* found = facade->findStressFromIconPoint(&onMark);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->getNumber(), number(0, 0, 3));
    QPoint elsewhere(first->xStart + 30, first->lineTextTop - 1);
    EXPECT_EQ(facade->findStressFromIconPoint(&elsewhere), nullptr);
    EXPECT_EQ(facade->findStressFromIconPoint(nullptr), nullptr);

    // On a page without the mark nothing is found any more.
    show(0, 1);
    paint(PageIndexService::SinglePage);
    EXPECT_EQ(facade->findStressFromIconPoint(&onMark), nullptr);
}

std::string png(Qt::GlobalColor colour)
{
    QImage picture(40, 30, QImage::Format_ARGB32);
    picture.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes.toStdString();
}

TEST_F(FacadePaintingTest, PicturesOfTheNextPagesAreMadeAheadAndPaintingDecodesNone)
{
    TempDir dir;
    book.path = dir.file("pictures.epub");
    ZipFixture::epub().stored("i0", png(Qt::red)).stored("i1", png(Qt::blue)).writeTo(book.path);
    open(PageIndexService::SinglePage);
    // Page 1 shows picture i0, page 2 i0 and i1, page 3 none.
    paragraph(0, 1, "\x02");
    paragraph(0, 2, "\x02\x02");
    data->imageSizes[{0, 0}] = ReaderImageSizeHY(40, 30);
    data->imageSizes[{0, 1}] = ReaderImageSizeHY(40, 30);
    PagePaintService* painter = facade->getPagePaintService();

    show(0, 0);
    paint(PageIndexService::SinglePage);
    // Both pictures are asked for from page 0: two turns ahead.
    painter->waitForPictures();
    EXPECT_EQ(painter->getPictureStore()->count(), 2u);
    for (int page = 1; page <= 3; ++page) {
        facade->nextPage();
        const QImage drawn = paint(PageIndexService::SinglePage);
        EXPECT_EQ(painter->getPicturesPaintedWithout(), 0) << "page " << page;
        // The pictures are drawn, from what was made ahead or kept.
        EXPECT_EQ(shows(drawn, Qt::red), page <= 2) << "page " << page;
        EXPECT_EQ(shows(drawn, Qt::blue), page == 2) << "page " << page;
        painter->waitForPictures();
    }
}

// Quick turns come faster than a large picture is decoded: one five turns
// ahead is made before its turn.
TEST_F(FacadePaintingTest, APictureFiveTurnsAheadIsMadeBeforeItsTurn)
{
    TempDir dir;
    openWithRedPicture(dir);
    // After block 0's five pages, block 1's first shows the picture.
    paragraph(1, 0, "\x02");
    data->pages[1].emplace_back(1, 0, 0);
    data->imageSizes[{1, 0}] = ReaderImageSizeHY(40, 30);
    PagePaintService* painter = facade->getPagePaintService();

    show(0, 0);
    paint(PageIndexService::SinglePage);
    painter->waitForPictures();
    EXPECT_EQ(painter->getPictureStore()->count(), 1u);
    QImage drawn;
    for (int page = 1; page <= 5; ++page) {
        facade->nextPage();
        drawn = paint(PageIndexService::SinglePage);
    }
    EXPECT_EQ(left(), std::make_pair(1, 0));
    EXPECT_EQ(painter->getPicturesPaintedWithout(), 0);
    EXPECT_TRUE(shows(drawn, Qt::red));
}

// A turn's own work asks for no picture of the pages ahead: the idle after
// its frame does, before the next turn.
TEST_F(FacadePaintingTest, PicturesAheadAreAskedForOnceTheTurnsFrameIsUp)
{
    TempDir dir;
    openWithRedPicture(dir);
    // A page per paragraph in block 1; page 1.32 shows the picture, beyond
    // the turns looked ahead from page 0.4 and within those from page 1.0.
    constexpr int Pictured = PagePaintService::PreloadTurns;
    pagesOfParagraphs(1, Pictured + 8);
    paragraph(1, Pictured, "\x02");
    data->imageSizes[{1, 0}] = ReaderImageSizeHY(40, 30);
    PagePaintService* painter = facade->getPagePaintService();
    std::atomic<int> reads{0};
    painter->setPictureReader([&](const std::string&, const std::string&) {
        ++reads;
        return QByteArray::fromStdString(png(Qt::red));
    });

    show(0, 4);
    paint(PageIndexService::SinglePage);
    painter->waitForPictures();
    ASSERT_EQ(reads, 0);
    ASSERT_EQ(facade->loads[std::make_pair(1, Pictured)], 0);
    facade->nextPage();
    ASSERT_EQ(left(), std::make_pair(1, 0));
    painter->waitForPictures();
    EXPECT_EQ(reads, 0) << "the turn asked for a picture ahead";
    EXPECT_EQ(facade->loads[std::make_pair(1, Pictured)], 0) << "the turn read the paragraphs ahead";

    paint(PageIndexService::SinglePage);
    painter->waitForPictures();
    EXPECT_EQ(facade->loads[std::make_pair(1, Pictured)], 1);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(painter->getPictureStore()->count(), 1u);
}

// Looking for the pictures ahead builds no paragraph of a block without a
// sized picture: after a text-size change the pages ahead are not known yet,
// and the look runs over thousands of paragraphs of the blocks that follow.
TEST_F(FacadePaintingTest, PicturesAheadAreLookedForOnlyInBlocksWithSizedPictures)
{
    TempDir dir;
    book.path = dir.file("pictures.epub");
    ZipFixture::epub().stored("i0", png(Qt::red)).writeTo(book.path);
    open(PageIndexService::SinglePage);
    // Blocks 1 and 2 hold text only (block 2 a picture without a size),
    // block 3 a picture; each block is one page.
    for (int block = 1; block <= 3; ++block) {
        for (int p = 0; p < 20; ++p) {
            paragraph(block, p, "text " + std::to_string(p));
        }
        data->pages[block].emplace_back(block, 0, 0);
    }
    paragraph(2, 20, "\x02");
    paragraph(3, 20, "\x02");
    data->imageSizes[{3, 0}] = ReaderImageSizeHY(40, 30);
    PagePaintService* painter = facade->getPagePaintService();

    show(0, 4);
    // The pictures around the page, as the idle after its frame asks for them;
    // not the rest of that idle, which lays out the next page (block 1) ahead.
    paintOnly(PageIndexService::SinglePage);
    askForPicturesAround();
    painter->waitForPictures();
    EXPECT_EQ(painter->getPictureStore()->count(), 1u);
    // The layout of the shown page looks at the next page's first paragraph.
    EXPECT_LE(facade->blockLoads(1), 1);
    EXPECT_EQ(facade->blockLoads(2), 0);
    EXPECT_GT(facade->blockLoads(3), 0);
}

// Pictures made ahead must not push one another out before they are drawn:
// those asked for ahead hold at most half the store.
TEST_F(FacadePaintingTest, PicturesAskedForAheadHoldAtMostHalfTheStore)
{
    open(PageIndexService::SinglePage);
    // The page after block 0's last has 120 pictures of 200 x 150 (120,000
    // bytes each when made).
    constexpr int Pictures = 120;
    paragraph(1, 0, std::string(Pictures, '\x02'));
    data->pages[1].emplace_back(1, 0, 0);
    for (int id = 0; id < Pictures; ++id) {
        data->imageSizes[{1, id}] = ReaderImageSizeHY(200, 150);
    }
    PagePaintService* painter = facade->getPagePaintService();

    show(0, 4);
    paint(PageIndexService::SinglePage);
    painter->waitForPictures();
    const PictureStore* store = painter->getPictureStore();
    EXPECT_EQ(store->count(), store->budgetBytes() / 2 / (200 * 150 * 4));
}

// Pictures of pages turned past, no longer the turn back nor ahead, do not
// stay in memory beyond the store's spare bytes.
TEST_F(FacadePaintingTest, PicturesOfPagesTurnedPastAreKeptOnlyWithinTheSpareBytes)
{
    TempDir dir;
    openWithRedPicture(dir);
    // After block 0's five pages, blocks 1 to 24 a page each with a picture
    // of 200 x 281..304 (about 240,000 bytes each when made, each size its
    // own picture), then two pages of text.
    constexpr int Pictured = 24;
    for (int block = 1; block <= Pictured + 2; ++block) {
        paragraph(block, 0, block <= Pictured ? "\x02" : "text");
        data->pages[block].emplace_back(block, 0, 0);
        if (block <= Pictured) {
            data->imageSizes[{block, 0}] = ReaderImageSizeHY(200, 280 + block);
        }
    }
    static_assert(Pictured * 200 * 281 * 4 > PictureStore::DefaultSpareBytes, "more than the spare bytes");
    PagePaintService* painter = facade->getPagePaintService();
    const PictureStore* store = painter->getPictureStore();

    show(0, 4);
    paint(PageIndexService::SinglePage);
    painter->waitForPictures();
    // Made ahead: more than the spare bytes.
    EXPECT_GT(store->bytesKept(), PictureStore::DefaultSpareBytes);
    for (int turn = 1; turn <= Pictured + 2; ++turn) {
        facade->nextPage();
        const QImage drawn = paint(PageIndexService::SinglePage);
        EXPECT_EQ(shows(drawn, Qt::red), turn <= Pictured) << "turn " << turn;
        painter->waitForPictures();
    }
    EXPECT_EQ(left(), std::make_pair(Pictured + 2, 0));
    EXPECT_EQ(painter->getPicturesPaintedWithout(), 0);
    EXPECT_GT(store->count(), 0u);
    EXPECT_LE(store->bytesKept(), PictureStore::DefaultSpareBytes);
}

// Once the turns pause, the pictures made for the turns far ahead go; the
// next turns find theirs, and the turns after them have theirs made again.
TEST_F(FacadePaintingTest, OnceTheTurnsPauseOnlyThePicturesOfTheNextTurnsStay)
{
    TempDir dir;
    openWithRedPicture(dir);
    // After block 0's five pages, blocks 1 to 10 a page each with a picture,
    // each of a size of its own.
    constexpr int Pictured = 10;
    static_assert(Pictured > PagePaintService::RestTurns, "pictures beyond the next turns");
    for (int block = 1; block <= Pictured; ++block) {
        paragraph(block, 0, "\x02");
        data->pages[block].emplace_back(block, 0, 0);
        data->imageSizes[{block, 0}] = ReaderImageSizeHY(200, 280 + block);
    }
    PagePaintService* painter = facade->getPagePaintService();
    const PictureStore* store = painter->getPictureStore();

    show(0, 4);
    paint(PageIndexService::SinglePage);
    painter->waitForPictures();
    ASSERT_EQ(store->count(), std::size_t(Pictured));
    facade->letPassedPagesGo();
    EXPECT_EQ(store->count(), std::size_t(PagePaintService::RestTurns));
    for (int turn = 1; turn <= Pictured; ++turn) {
        facade->nextPage();
        EXPECT_TRUE(shows(paint(PageIndexService::SinglePage), Qt::red)) << "turn " << turn;
        painter->waitForPictures();
    }
    EXPECT_EQ(painter->getPicturesPaintedWithout(), 0);
}

// Looking for the pictures ahead reads paragraphs on the way to the page:
// while the parse goes on past the next page, a preparation reads a bounded
// number of them.
TEST_F(FacadePaintingTest, WhileTheParseGoesOnAPreparationReadsAPagesWorthOfParagraphsAhead)
{
    open(PageIndexService::SinglePage);
    // Block 1's first page is known, its end and the rest of the block not.
    constexpr int Paragraphs = 3000;
    static_assert(Paragraphs > PagePaintService::PreloadParagraphsAfterJump, "more than one preparation reads");
    for (int p = 0; p < Paragraphs; ++p) {
        paragraph(1, p, "x");
    }
    data->pages[1].emplace_back(1, 0, 0);

    show(0, 4);
    askForPicturesAround();
    int read = 0;
    for (const auto& [at, count] : facade->loads) {
        read += at.first == 1 ? 1 : 0;
    }
    EXPECT_GT(read, 0);
    EXPECT_LE(read, PagePaintService::PreloadParagraphsAfterJump);
}

// While a re-layout paginates, the pages lag behind the book's data: what the
// look-ahead read in a block whose size is known is not read again.
TEST_F(FacadePaintingTest, ParagraphsAheadInAWrittenBlockAreReadOnceThoughItsPagesAreNotKnown)
{
    open(PageIndexService::SinglePage);
    for (int p = 0; p < 100; ++p) {
        paragraph(1, p, "x");
    }
    data->pages[1].emplace_back(1, 0, 0);
    data->lengths[1] = 1000;
    // A block with a sized picture somewhere: its paragraphs are read to find it.
    data->imageSizes[{1, 0}] = ReaderImageSizeHY(40, 30);

    for (int preparation = 0; preparation < 2; ++preparation) {
        show(0, 4);
        askForPicturesAround();
    }
    EXPECT_EQ(facade->loads[std::make_pair(1, 30)], 1);
}

// Each turn moves the pictures looked for ahead by a page: the paragraphs
// read for the turns before are not read again.
TEST_F(FacadePaintingTest, TurnsReadTheParagraphsAheadOnce)
{
    open(PageIndexService::SinglePage);
    pagesOfParagraphs(1, 40);
    data->imageSizes[{1, 0}] = ReaderImageSizeHY(40, 30);
    show(1, 0);
    paint(PageIndexService::SinglePage);
    for (int turn = 0; turn < 5; ++turn) {
        facade->nextPage();
        paint(PageIndexService::SinglePage);
    }
    ASSERT_EQ(left(), std::make_pair(1, 5));
    // Page 1.20 is ahead of every page shown and was read once.
    EXPECT_EQ(facade->loads[std::make_pair(1, 20)], 1);
}

// What one preparation does not read is read by the next turns: a picture
// two preparations' reading ahead is made before its turn.
TEST_F(FacadePaintingTest, APictureBeyondOnePreparationsReadingIsMadeBeforeItsTurn)
{
    TempDir dir;
    openWithRedPicture(dir);
    // Pages of twenty paragraphs from block 1 on, more in the turns ahead
    // than a preparation reads; page 1.30's first shows the picture.
    constexpr int PerPage = 20;
    constexpr int Pages = 40;
    constexpr int Shown = 30;
    static_assert(Shown * PerPage > PagePaintService::PreloadParagraphsAfterJump, "beyond the first reading");
    for (int p = 0; p < PerPage * Pages; ++p) {
        paragraph(1, p, p == Shown * PerPage ? "\x02" : "x");
    }
    for (int page = 0; page < Pages; ++page) {
        data->pages[1].emplace_back(1, page * PerPage, 0);
    }
    data->imageSizes[{1, 0}] = ReaderImageSizeHY(40, 30);
    PagePaintService* painter = facade->getPagePaintService();

    show(1, 0);
    paint(PageIndexService::SinglePage);
    painter->waitForPictures();
    // Beyond what the first preparation reads.
    EXPECT_EQ(painter->getPictureStore()->count(), 0u);
    QImage drawn;
    for (int page = 1; page <= Shown; ++page) {
        facade->nextPage();
        drawn = paint(PageIndexService::SinglePage);
        painter->waitForPictures();
    }
    EXPECT_EQ(left(), std::make_pair(1, Shown));
    EXPECT_EQ(painter->getPicturesPaintedWithout(), 0);
    EXPECT_TRUE(shows(drawn, Qt::red));
}

TEST_F(FacadePaintingTest, APictureNotMadeYetIsPaintedWithoutAndThePageRepaintedOnceItIs)
{
    open(PageIndexService::SinglePage);
    paragraph(0, 1, "\x02");
    data->imageSizes[{0, 0}] = ReaderImageSizeHY(40, 30);
    PagePaintService* painter = facade->getPagePaintService();
    // The entry is read only once the test lets the decoder go on (a paint
    // that read it itself would wait a minute and then show it).
    QSemaphore letRead;
    std::atomic<int> reads{0};
    painter->setPictureReader([&](const std::string&, const std::string&) {
        letRead.tryAcquire(1, 60000);
        ++reads;
        return QByteArray::fromStdString(png(Qt::red));
    });

    show(0, 1);
    const int repaintsBefore = area.count("repaint");
    QImage drawn = paint(PageIndexService::SinglePage);
    EXPECT_FALSE(shows(drawn, Qt::red));
    EXPECT_EQ(painter->getPicturesPaintedWithout(), 1);
    drawn = paint(PageIndexService::SinglePage);  // still being made: asked for once
    EXPECT_EQ(area.count("repaint"), repaintsBefore);

    letRead.release();
    painter->waitForPictures();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(area.count("repaint"), repaintsBefore + 1);
    drawn = paint(PageIndexService::SinglePage);
    EXPECT_TRUE(shows(drawn, Qt::red));
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(painter->getPicturesPaintedWithout(), 1);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(area.count("repaint"), repaintsBefore + 1);
}

TEST_F(FacadePaintingTest, TheBackgroundPictureFillsTheTextAreaGreyInEInkAndIsMadeOncePerTheme)
{
    TempDir dir;
    QImage red(12, 10, QImage::Format_ARGB32);
    red.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    const std::string archive = dir.file("back.epub");
    ZipFixture::epub().stored("bg.png", bytes.toStdString()).writeTo(archive);

    book.path = archive;  // the picture lies in the book's own archive
    open(PageIndexService::SinglePage);
    const std::string delimiter = FSManager::Instance()->fileNameDelimiter();
    data->backgroundImage = archive + delimiter + "bg.png";
    show(0, 0);
    // Single mode: the text area is 360 x 300 at (20, 65).
    QImage drawn = paintMade(PageIndexService::SinglePage);
    EXPECT_EQ(drawn.pixelColor(21, 66), QColor(Qt::red));
    EXPECT_EQ(drawn.pixelColor(378, 363), QColor(Qt::red));
    EXPECT_EQ(drawn.pixelColor(19, 66), QColor(Qt::white));
    EXPECT_EQ(drawn.pixelColor(21, 64), QColor(Qt::white));

    theme.isEInk = true;
    drawn = paintMade(PageIndexService::SinglePage);
    const QColor grey = drawn.pixelColor(21, 66);
    EXPECT_TRUE(grey.red() == grey.green() && grey.green() == grey.blue() && grey != QColor(Qt::white));

    // Drawn from the cache once read: the archive is no longer needed.
    ASSERT_EQ(std::remove(archive.c_str()), 0);
    drawn = paintMade(PageIndexService::SinglePage);
    EXPECT_EQ(drawn.pixelColor(21, 66), grey);
    theme.isEInk = false;
    drawn = paintMade(PageIndexService::SinglePage);
    EXPECT_EQ(drawn.pixelColor(21, 66), QColor(Qt::red));

    // A text without the delimiter names no entry.
    data->backgroundImage = "bg.png";
    drawn = paintMade(PageIndexService::SinglePage);
    EXPECT_EQ(drawn.pixelColor(21, 66), QColor(Qt::white));
}

}  // namespace
