// Painting of the reading facade: the shown page or spread with its
// backgrounds, marks, page numbers and separator.
#include "reader/engine/facade/AbstractReadPaintService.h"

#include "app/foundation/paint/PaintService.h"
#include "app/foundation/pixmap/PixmapService.h"
#include "app/foundation/theme/PageStyle.h"
#include "core/foundation/css/TextStyle.h"
#include "core/foundation/io/FSManager.h"
#include "core/parse/host/FirstPageHold.h"
#include "reader/engine/api/ReadAreaInterface.h"
#include "reader/engine/config/ConfigCoreService.h"
#include "reader/engine/layout/Page.h"
#include "reader/engine/layout/TextPage.h"
#include "reader/engine/paint/PagePaintService.h"
#include "reader/engine/paint/PictureCache.h"
#include "reader/engine/paint/StressPainter.h"
#include "reader/engine/parse/ParseFinishData.h"

#include <memory>

// The caller must already hold the reading mutex. A return before the beginPaint calls leaves
// preparedHold where it is, so the hold waits for a paint that really shows a page.
void AbstractReadPaintService::paint(PaintService* painter, PageIndexService::PageNum pageNum)
{
    expectLocked();
    PageIndexHandle* left = pageIndexService->getPageIndexLeft();
    if (parseFinishData == nullptr || isNonePage(left)) {
        return;
    }
    pagePaintService->getStressPainter()->beginPaint();
    pagePaintService->getPictureStore()->beginPaint();
    pagePaintService->beginPaint(painter);
    // A page prepared after the parse's hold came is up once this paint is
    // over and handed on (the window's backing store flushed): the parse's
    // later work goes on from the event loop of the facade's thread.
    // Then the pictures around it are asked for and the page after it is
    // laid out ahead.
    struct PaintEnd {
        AbstractReadPaintService* facade;
        std::shared_ptr<FirstPageHold> hold;
        // As a destructor this also covers the early return of a single page, so the beginPaint of
        // the paint service is matched by its endPaint either way.
        ~PaintEnd()
        {
            facade->pagePaintService->endPaint();
            if (hold) {
                // The queued call takes over the hold; Qt drops the call if windowCalls is
                // destroyed before the event loop gets to it.
                QMetaObject::invokeMethod(&facade->windowCalls, [hold = std::move(hold)] { hold->release(); },
                                          Qt::QueuedConnection);
            }
            facade->askForSparePage();
        }
    } paintEnd{this, std::move(preparedHold)};
    Page* page = getPage();
    PageIndexHandle* right = pageIndexService->getPageIndexRight();
    // While the reader's own choice stands, catalogOf answers null, and posting that would hand
    // the window a null entry in place of the choice.
    if (!userSelectedCatalog) {
        selectCatalogAfterPainting(catalogOf(pageNum));
    }
    paintPage(0, left, page->leftPage.get(), painter);
    if (pageNum != PageIndexService::DoublePage) {
        return;
    }
    if (config->getReadAreaSepLineStauts()) {
        paintSeparator(painter);
    }
    // The left index was checked at the top, but a spread can lack its right page; then the
    // separator may still be drawn and the right half gets no page. With a page width of 600 the
    // right page is painted from x 600.
    if (!isNonePage(right)) {
        paintPage(config->getCurrentReadAreaConfig().width, right, page->rightPage.get(), painter);
    }
}

Catalog* AbstractReadPaintService::shownCatalog()
{
    expectLocked();
    return catalogOf(pageIndexService->getPageNum());
}

// Null before the parse data is there, without a left page, or while the reader's own choice
// stands. On a spread the right page's entry wins: with the left page in entry 3 and the right in
// entry 4 the result is entry 4, or entry 3 if the right has none.
Catalog* AbstractReadPaintService::catalogOf(PageIndexService::PageNum pageNum)
{
    PageIndexHandle* left = pageIndexService->getPageIndexLeft();
    if (userSelectedCatalog || parseFinishData == nullptr || isNonePage(left)) {
        return nullptr;
    }
    Catalog* entry = parseFinishData->getCatalogByPageIndexHandle(left);
    PageIndexHandle* right = pageIndexService->getPageIndexRight();
    if (pageNum == PageIndexService::DoublePage && !isNonePage(right)) {
        Catalog* rightEntry = parseFinishData->getCatalogByPageIndexHandle(right);
        entry = rightEntry != nullptr ? rightEntry : entry;
    }
    return entry;
}

void AbstractReadPaintService::holdUntilPainted(std::shared_ptr<FirstPageHold> hold)
{
    // holdMutex guards arrivedHold; paint takes preparedHold instead, so painting a page prepared
    // before the hold came does not release it. A second hold replaces one still waiting here.
    std::lock_guard<std::mutex> lock(holdMutex);
    arrivedHold = std::move(hold);
}

void AbstractReadPaintService::selectCatalogAfterPainting(Catalog* entry)
{
    // The window's paint handler holds the reading mutex: the window hears of
    // the entry once it has let go. Paints before that share one call, with
    // the entry of the last.
    paintedCatalog = entry;
    if (catalogPosted) {
        return;
    }
    catalogPosted = true;
    QMetaObject::invokeMethod(
        &windowCalls,
        [this] {
            // Cleared before the window is told, so a paint that this call sets off can post a new
            // one.
            catalogPosted = false;
            readArea->makeCatalogSelectd(paintedCatalog);
        },
        Qt::QueuedConnection);
}

// The order is the layering: the background goes first and the text last, over the marks.
// findSelectionAndToStressList must run before paintHighlightData, which paints from the list
// handed to both.
void AbstractReadPaintService::paintPage(int x, PageIndexHandle* handle, TextPage* page, PaintService* painter)
{
    paintBackground(x, handle, painter);
    pagePaintService->drawTextLineBackground(page, painter);
    pagePaintService->findSelectionAndToStressList(page, &page->stresses);
    paintHighlightData(painter, page, x, &page->stresses);
    drawPageNumber(painter, x, handle);
    pagePaintService->markHighlightedWords(page);
    pagePaintService->drawTextLine(page, nullptr, painter);
}

void AbstractReadPaintService::paintSeparator(PaintService* painter)
{
    const ReadAreaConfig area = config->getCurrentReadAreaConfig();
    const QString name =
        QStringLiteral(":/reader/reader/pageDoubleIcon_") + pagePaintService->theme().id + QStringLiteral(".png");
    // Stored pixels: decoding the PNG took the first spread's paint about a
    // million instructions.
    QPixmap separator =
        pagePaintService->getPictureCache()->get(name, QSize(), false, [&name] { return PixmapService::storedPicture(name); });
    if (!separator.isNull()) {
        // The picture ends at the spine and is centred in height: with an area of 600 by 800 and a
        // picture of 20 by 700 it is drawn at x 580, y 50.
        painter->drawImage(area.width - separator.width(), (area.height - separator.height()) / 2, separator.width(),
                           separator.height(), &separator);
    }
}

void AbstractReadPaintService::paintBackground(int x, PageIndexHandle* handle, PaintService* painter)
{
    const std::unique_ptr<TextStyle> style = parseFinishData->getPageStyleByPageIndex(handle);
    if (style == nullptr || style->backgroundImage.empty()) {
        return;
    }
    const std::string& text = style->backgroundImage;
    const std::string delimiter = FSManager::Instance()->fileNameDelimiter();
    // A search for an empty delimiter would match at 0, so that case counts as not found. If the
    // delimiter were |, then book|pic would split into book and pic, while book alone or a|b|c
    // would draw nothing.
    const std::size_t at = delimiter.empty() ? std::string::npos : text.find(delimiter);
    if (at == std::string::npos || text.find(delimiter, at + delimiter.size()) != std::string::npos) {
        return;  // not exactly an archive path and an entry
    }
    const std::string archive = text.substr(0, at);
    const std::string entry = text.substr(at + delimiter.size());
    const ReadAreaConfig area = config->getCurrentReadAreaConfig();
    // Made filling the text area once per picture, area and theme, not on every paint.
    pagePaintService->drawBackground(archive, entry,
                                     QRect(x + area.sideMargin, area.hostField10, area.readWidth, area.readHeight),
                                     painter);
}

void AbstractReadPaintService::paintHighlightData(PaintService* painter, TextPage* page, int x,
                                                  std::vector<AbstractTextStressBase*>* stresses)
{
    pagePaintService->getStressPainter()->paintHighlightData(painter, page, x, *stresses, pagePaintService->theme(),
                                                             config->getCurrentReadAreaConfig().lineSpace);
}

void AbstractReadPaintService::drawStress(const std::vector<AbstractTextStressBase::Rectangle>& rectangles,
                                          Stress* stress, PaintService* painter)
{
    pagePaintService->getStressPainter()->drawStress(rectangles, stress, painter, pagePaintService->theme(),
                                                     config->getCurrentReadAreaConfig().lineSpace);
}

void AbstractReadPaintService::drawPageNumber(PaintService* painter, int x, PageIndexHandle* handle)
{
    // Numbers wait for the finished parse, as the page total comes from its data.
    if (!parseFinished) {
        return;
    }
    const ReadAreaConfig area = config->getCurrentReadAreaConfig();
    // Half the bottom band up from the lower edge: height 800 and hostField10 40 give y 780.
    pagePaintService->drawPageNumber(x, area.height - area.hostField10 / 2, parseFinishData->getPageIndex(handle),
                                     parseFinishData->getTotalPageCount(), painter);
}

// The strip drawPageNumber writes in, across both pages of a spread: with an area of 600 by 800
// and hostField10 40 it starts at y 760 and is 1200 wide, or 600 for a single page.
QRect AbstractReadPaintService::pageNumberBand()
{
    const ReadAreaConfig area = config->getCurrentReadAreaConfig();
    const int pages = config->getPageNum() == PageIndexService::DoublePage ? 2 : 1;
    return QRect(0, area.height - area.hostField10, area.width * pages, area.hostField10);
}

Stress* AbstractReadPaintService::findStressFromIconPoint(QPoint* point)
{
    return point == nullptr ? nullptr : pagePaintService->getStressPainter()->findStressFromIconPoint(*point);
}
