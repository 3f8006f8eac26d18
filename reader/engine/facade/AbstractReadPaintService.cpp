#include "reader/engine/facade/AbstractReadPaintService.h"

#include "core/foundation/model/Book.h"
#include "core/foundation/model/Position.h"
#include "reader/engine/api/ReadAreaInterface.h"
#include "reader/engine/api/SDKParaInfo.h"
#include "reader/engine/config/ConfigCoreService.h"
#include "reader/engine/history/BookReadHistoryService.h"
#include "reader/engine/history/SaveHistoryHandler.h"
#include "reader/engine/layout/Page.h"
#include "reader/engine/layout/TextPage.h"
#include "reader/engine/local/TextMeasure.h"
#include "reader/engine/paint/PagePaintService.h"
#include "reader/engine/paragraph/ParagraphBuilder.h"
#include "reader/engine/paragraph/TextParagraphServiceHandler.h"
#include "reader/engine/parse/QTBookParseFinishData.h"
#include "reader/engine/parse/QTBookZipFileService.h"
#include "reader/engine/stress/StressServiceImpl.h"
#include "reader/engine/stress/TextSelection.h"
#include "reader/engine/stress/TextStress.h"
#include "reader/engine/style/QTTextStyle.h"
#include "reader/engine/style/StyleService.h"
#include "reader/engine/traverse/TextBuildTraverser.h"

#include <QDebug>
#include <QMutexLocker>
#include <QThreadPool>

#include <mutex>
#include <stdexcept>

AbstractReadPaintService::AbstractReadPaintService(Book* book, SDKParaInfo* user, ReadAreaInterface* readArea,
                                                   ConfigCoreService* config, PageIndexService* pageIndex,
                                                   QThreadPool* pool, bool debug)
    : debug(debug),
      book(book),
      pool(pool),
      readArea(readArea),
      config(config),
      user(user),
      pageIndexService(pageIndex),
      readHistoryService(std::make_unique<BookReadHistoryService>()),
      zipFileService(std::make_unique<QTBookZipFileService>(book)),
      stressService(std::make_unique<StressServiceImpl>(book, user, this)),
      pagePaintService(std::make_unique<PagePaintService>(book, this, debug))
{
}

AbstractReadPaintService::~AbstractReadPaintService()
{
    // Queued read-position saves call back into this facade. Its owner drains
    // the pool before deleting it (a save must not meet a facade half torn
    // down); this keeps at least the members a late save uses alive.
    if (pool != nullptr) {
        pool->waitForDone();
    }
}

void AbstractReadPaintService::createParagraphBuilder()
{
    createParagraphBuilder(std::make_unique<QTBookParseFinishData>(book));
}

void AbstractReadPaintService::createParagraphBuilder(std::unique_ptr<ParseFinishData> data)
{
    // Made on a parse thread while the UI thread may already paint or take
    // input, both of which look at these under the reading mutex.
    QMutexLocker locker(readingMutex);
    // The spare's lines point into the paragraphs.
    spare.drop();
    replacedPageHeld = false;
    // The paragraphs count their memory in their builder, so they go first.
    paragraphHandler.reset();
    parseFinishData = std::move(data);
    paragraphBuilder = std::make_unique<ParagraphBuilder>(parseFinishData.get());
    paragraphHandler = std::make_unique<TextParagraphServiceHandler>(paragraphBuilder.get(), parseFinishData.get());
}

TextParagraphService* AbstractReadPaintService::loadTextParagraphService(Position* position)
{
    return paragraphHandler == nullptr ? nullptr : paragraphHandler->loadTextParagraphService(position);
}

Page* AbstractReadPaintService::getPage() { return pagePaintService->getPage(); }

ElementArea AbstractReadPaintService::detached(const ElementArea& area)
{
    ElementArea copy = area;
    copy.previousArea = nullptr;
    copy.nextArea = nullptr;
    copy.element = nullptr;
    return copy;
}

void AbstractReadPaintService::preparePage()
{
    expectLocked();
    {
        std::lock_guard<std::mutex> lock(holdMutex);
        if (arrivedHold) {
            preparedHold = std::move(arrivedHold);
        }
    }
    holdSelectionAcrossPrepare();
    const bool fromSpare = spareFitsShownPage();
    if (!fromSpare) {
        getPage()->clear();
        spare.drop();
        beginParagraphPreparation();
    }
    try {
        if (fromSpare) {
            showSparePage();
        } else {
            pagePaintService->preparePageByPageIndex();
        }
    } catch (const std::out_of_range& fault) {
        // An element index outside its paragraph: the page cannot be laid
        // out, and no exception may reach the window's job or event handler.
        qWarning().noquote() << "AbstractReadPaintService: the page cannot be laid out:" << fault.what();
        getPage()->clear();
        return;
    }
    // The pictures this page and its neighbours want stay; those passed go.
    // Those of the neighbours are asked for once the frame is up.
    pagePaintService->getPictureStore()->beginWants();
    pagePaintService->askForShownPictures();
    picturesAroundPending = true;
}

void AbstractReadPaintService::beginParagraphPreparation()
{
    // Nothing points into the paragraphs once the shown page and the page it
    // replaced are gone, so the cache may let the least recently used go
    // before the next page is built.
    replacedPageHeld = false;
    if (paragraphHandler != nullptr) {
        paragraphHandler->beginPreparation();
    }
}

void AbstractReadPaintService::letReplacedPageGo()
{
    if (!replacedPageHeld) {
        return;
    }
    spare.drop();
    beginParagraphPreparation();
}

void AbstractReadPaintService::askForPicturesAround()
{
    expectLocked();
    if (!picturesAroundPending) {
        return;
    }
    picturesAroundPending = false;
    try {
        pagePaintService->preloadNeighbourPictures();
    } catch (const std::out_of_range&) {
        // A neighbouring page that cannot be laid out says so when shown.
    }
    pagePaintService->getPictureStore()->endWants();
}

void AbstractReadPaintService::letPassedPagesGo()
{
    PictureStore* store = pagePaintService->getPictureStore();
    // Under way, a preparation asks for what it wants itself, and until its
    // frame is up the page it replaced still points into the paragraphs:
    // what is not needed then goes at the next pause.
    std::unique_lock<QMutex> lock;
    if (readingMutex != nullptr) {
        lock = std::unique_lock<QMutex>(*readingMutex, std::try_to_lock);
    }
    if ((readingMutex == nullptr || lock.owns_lock()) && !picturesAroundPending && !replacedPageHeld) {
        store->beginWants();
        try {
            pagePaintService->askForRestingPictures();
        } catch (const std::out_of_range&) {
            // A neighbouring page that cannot be laid out says so when shown.
        }
        store->endWants();
        if (paragraphHandler != nullptr) {
            paragraphHandler->letGoUnused();
        }
    }
    store->forgetSpare();
}

void AbstractReadPaintService::expectLocked() const
{
#ifndef NDEBUG
    // A non-recursive mutex held by this thread cannot be taken again.
    if (readingMutex != nullptr && readingMutex->tryLock()) {
        readingMutex->unlock();
        Q_ASSERT_X(false, "AbstractReadPaintService", "the reading mutex must be held by the caller");
    }
#endif
}

void AbstractReadPaintService::holdSelectionAcrossPrepare()
{
    TextSelection* selection = getSelection();
    if (selection->isEmpty()) {
        return;
    }
    ElementArea* fixed = selection->getFixedStartPosition();
    const ElementArea start = detached(*selection->getStartArea(nullptr));
    const ElementArea end = detached(*selection->getEndArea(nullptr));
    if (fixed != nullptr) {
        heldFixedStart = detached(*fixed);
        selection->setFixedStartPosition(&heldFixedStart);
    }
    heldStart = start;
    heldEnd = end;
    selection->setStartPosition(&heldStart);
    selection->setEndPosition(&heldEnd);
}

bool AbstractReadPaintService::isHeldArea(const ElementArea* area) const
{
    return area == &heldStart || area == &heldEnd || area == &heldFixedStart;
}

bool AbstractReadPaintService::isDoubleMode() { return pageIndexService->getPageNum() == PageIndexService::DoublePage; }

std::optional<PageCursors> AbstractReadPaintService::cursorsFrom(const PageIndexHandle& page)
{
    ParseFinishData* data = parseFinishData.get();
    // A page is shown once its end is known: the last page of a block still
    // being paginated may yet grow.
    PageIndexHandle h = page;
    if (isNonePage(&h) || data == nullptr || !data->isPageWhole(&h)) {
        return std::nullopt;
    }
    const PageIndexHandle none = *PageIndexService::NonePageIndex;
    PageCursors to = pageIndexService->cursors();
    to.left = h;
    if (!isDoubleMode()) {
        to.right = data->getNextPage(&h) ? h : none;
        return to;
    }
    if (!data->getNextPage(&h)) {
        // A half spread: the right end keeps the page after the spread it
        // had, so the next turn tries that page again.
        to.right = none;
        return to;
    }
    if (!data->isPageWhole(&h)) {
        // Nor is a right page shown that may yet grow: the next turn, or the
        // end of the parse, shows it.
        to.right = none;
        to.rightEnd = h;
        return to;
    }
    to.right = h;
    to.rightEnd = data->getNextPage(&h) ? h : none;
    return to;
}

bool AbstractReadPaintService::handleNextPageIndex(PageIndexHandle* handle)
{
    expectLocked();
    return turnTo(handle == nullptr ? std::nullopt : cursorsFrom(*handle));
}

bool AbstractReadPaintService::turnTo(const std::optional<PageCursors>& to)
{
    if (!to) {
        return false;
    }
    cursorsOfEarlierLayout = false;
    pageIndexService->setCursors(*to);
    return true;
}

std::optional<PageCursors> AbstractReadPaintService::nextCursors()
{
    if (cursorsOfEarlierLayout) {
        return std::nullopt;
    }
    PageIndexHandle* next = nullptr;
    switch (pageIndexService->getPageNum()) {
    case PageIndexService::SinglePage: next = pageIndexService->getPageIndexRight(); break;
    case PageIndexService::DoublePage: next = pageIndexService->getPageIndexRightEnd(); break;
    }
    ParseFinishData* data = parseFinishData.get();
    if (!isNonePage(next)) {
        // A turn waits for a spread whose right page may yet grow.
        PageIndexHandle right = *next;
        if (isDoubleMode() && data != nullptr && data->getNextPage(&right) && !data->isPageWhole(&right)) {
            return std::nullopt;
        }
        return cursorsFrom(*next);
    }
    // The shown pages were set before the part after them was laid out: the
    // page after the last one shown may exist by now.
    PageIndexHandle* last = pageIndexService->getPageIndexLeft();
    PageIndexHandle* right = pageIndexService->getPageIndexRight();
    if (pageIndexService->getPageNum() == PageIndexService::DoublePage && !isNonePage(right)) {
        last = right;
    }
    if (isNonePage(last) || data == nullptr) {
        return std::nullopt;
    }
    PageIndexHandle after = *last;
    if (!data->getNextPage(&after)) {
        return std::nullopt;
    }
    return cursorsFrom(after);
}

bool AbstractReadPaintService::handleNextPageIndex()
{
    expectLocked();
    return turnTo(nextCursors());
}

bool AbstractReadPaintService::handlePreviousPageIndex()
{
    expectLocked();
    if (debug) {
        qDebug().noquote() << "AbstractReadPaintService::handlePreviousPageIndex";
    }
    ParseFinishData* data = parseFinishData.get();
    PageIndexService* index = pageIndexService.get();
    PageIndexHandle h = *index->getPageIndexLeft();
    // Block 0 may hold pages below 0 (after a re-layout from inside it): the
    // parse data tells where the book begins.
    if (data == nullptr || h.blockIndex < 0 || cursorsOfEarlierLayout) {
        if (debug) {
            qDebug().noquote() << " It's arrived final !!";
        }
        return false;
    }
    // The cursors change only once the turn is known to succeed: a failed
    // turn (the backward parse has not reached the page yet) leaves the
    // shown page and the next turn's starting point as they were.
    const PageIndexHandle shown = h;
    switch (index->getPageNum()) {
    case PageIndexService::SinglePage:
        if (!data->getPreviousPage(&h)) {
            return false;
        }
        index->setPageIndexRight(&shown);
        index->setPageIndexLeft(&h);
        return true;
    case PageIndexService::DoublePage: {
        if (!data->getPreviousPage(&h)) {
            if (debug) {
                qDebug().noquote() << " It not has previous page !!";
            }
            return false;
        }
        index->setPageIndexRightEnd(&shown);
        index->setPageIndexRight(&h);
        if (data->getPreviousPage(&h)) {
            index->setPageIndexLeft(&h);
            return true;
        }
        if (debug) {
            qDebug().noquote() << " The last page is half !!"
                               << " blockIndex : " << h.blockIndex << " pageIndex : " << h.pageIndex;
        }
        // The earliest known page opens the spread.
        index->setPageIndexLeft(&h);
        data->getNextPage(&h);
        index->setPageIndexRight(&h);
        data->getNextPage(&h);
        index->setPageIndexRightEnd(&h);
        return true;
    }
    }
    return false;
}

bool AbstractReadPaintService::turnToNextPage()
{
    if (!handleNextPageIndex()) {
        return false;
    }
    savePositionAndPrepareData(pageIndexService->getPageIndexLeft());
    return true;
}

bool AbstractReadPaintService::turnToPreviousPage()
{
    if (!handlePreviousPageIndex()) {
        return false;
    }
    savePositionAndPrepareData(pageIndexService->getPageIndexLeft());
    return true;
}

void AbstractReadPaintService::nextPage() { turnAndTell(&AbstractReadPaintService::turnToNextPage); }

void AbstractReadPaintService::previousPage() { turnAndTell(&AbstractReadPaintService::turnToPreviousPage); }

void AbstractReadPaintService::turnAndTell(bool (AbstractReadPaintService::*turn)())
{
    bool turned = false;
    {
        QMutexLocker locker(readingMutex);
        turned = (this->*turn)();
    }
    if (turned) {
        readArea->reMakePageAndPaint();
    }
}

void AbstractReadPaintService::savePositionAndPrepareData(PageIndexHandle* handle)
{
    expectLocked();
    // A page the tables do not hold yet leaves the position untouched: saving
    // it would put the reader back at the start of the book.
    Position start(-1, -1, -1);
    if (parseFinishData != nullptr && handle != nullptr) {
        parseFinishData->getPositionByPageIndex(handle, &start);
    }
    if (start.getBlockIndex() >= 0 && pool != nullptr) {
        pool->start(new SaveHistoryHandler(start.getCurrentNumber(), this));
    }
    preparePage();
}

bool AbstractReadPaintService::completeSpread()
{
    QMutexLocker locker(readingMutex);
    PageIndexHandle left = *pageIndexService->getPageIndexLeft();
    PageIndexHandle right = left;
    if (!isDoubleMode() || cursorsOfEarlierLayout || isNonePage(&left) ||
        !isNonePage(pageIndexService->getPageIndexRight()) || parseFinishData == nullptr ||
        !parseFinishData->getNextPage(&right) || !parseFinishData->isPageWhole(&right)) {
        return false;
    }
    handleNextPageIndex(&left);
    preparePage();
    return true;
}

int AbstractReadPaintService::beginLayout()
{
    QMutexLocker locker(readingMutex);
    cursorsOfEarlierLayout = true;
    spare.drop();
    // The shown pages' neighbours are pages of the layout that goes.
    picturesAroundPending = false;
    return ++layout;
}

void AbstractReadPaintService::askForSparePage()
{
    if (sparePosted) {
        return;
    }
    sparePosted = true;
    QMetaObject::invokeMethod(
        &windowCalls,
        [this] {
            sparePosted = false;
            if (readingMutex != nullptr && !readingMutex->tryLock()) {
                return;
            }
            letReplacedPageGo();
            // The decoders start on the pictures ahead while the page ahead is laid out.
            askForPicturesAround();
            layOutSparePage();
            if (readingMutex != nullptr) {
                readingMutex->unlock();
            }
        },
        Qt::QueuedConnection);
}

void AbstractReadPaintService::layOutSparePage()
{
    expectLocked();
    const std::optional<PageCursors> next = nextCursors();
    const std::optional<SparePage::Key> key = next ? layoutKey(*next) : std::nullopt;
    if (!key || spare.fits(*key)) {
        return;
    }
    spare.drop();
    TextPageService* layout = pagePaintService->getTextPageService();
    // Laid out as a preparation lays it out, into the spare's own page and
    // area map, without starting a preparation: the cache keeps every
    // paragraph the shown page uses.
    try {
        const bool built = key->mode == PageIndexService::DoublePage ? layout->prepareDoublePage(&spare.page(), *next)
                                                                     : layout->prepareSinglePage(&spare.page(), *next);
        if (built) {
            spare.keep(*key, layout->paragraphsOfLastPage());
            pagePaintService->prepareGlyphs(spare.page());
        } else {
            spare.drop();
        }
    } catch (const std::out_of_range&) {
        // The turn to it says so.
        spare.drop();
    }
}

std::optional<SparePage::Key> AbstractReadPaintService::layoutKey(const PageCursors& cursors)
{
    SparePage::Key key;
    key.mode = pageIndexService->getPageNum();
    key.cursors = cursors;
    const bool spread = key.mode == PageIndexService::DoublePage;
    if (!spread) {
        key.cursors.rightEnd = *PageIndexService::NonePageIndex;
    }
    ParseFinishData* data = parseFinishData.get();
    PageIndexHandle sides[] = {key.cursors.left, key.cursors.right, key.cursors.rightEnd};
    const int count = spread ? 3 : 2;
    if (data == nullptr) {
        return std::nullopt;
    }
    for (int side = 0; side < count; ++side) {
        Position start(-1, -1, -1);
        if (!isNonePage(&sides[side])) {
            data->getPositionByPageIndex(&sides[side], &start);
        }
        if (start.getCurrentNumber() < 0) {
            return std::nullopt;
        }
        key.starts[static_cast<std::size_t>(side)] = start.getCurrentNumber();
    }
    key.layout = layout.load();
    key.data = data;
    key.area = config->getCurrentReadAreaConfig();
    key.font = config->getFontName();
    return key;
}

bool AbstractReadPaintService::spareFitsShownPage()
{
    if (!spare.holds()) {
        return false;
    }
    const std::optional<SparePage::Key> key = layoutKey(pageIndexService->cursors());
    if (!key || !spare.fits(*key)) {
        return false;
    }
    try {
        for (const TextPageService::LoadedParagraph& used : spare.paragraphs()) {
            Position at(used.block, used.paragraph, 0);
            if (loadTextParagraphService(&at) != used.service) {
                return false;
            }
        }
    } catch (const std::out_of_range&) {
        return false;
    }
    return true;
}

void AbstractReadPaintService::showSparePage()
{
    Page* shown = getPage();
    shown->swap(spare.page());
    // The page it replaces, and the paragraphs the cache may let go, go once
    // the frame is up: the turn frees nothing.
    spare.holdReplaced();
    replacedPageHeld = true;
    ++sparePagesShown;
    StressService* marks = getStressService();
    if (marks != nullptr) {
        marks->findStressToTextPage(shown->leftPage.get());
        if (isDoubleMode()) {
            marks->findStressToTextPage(shown->rightPage.get());
        }
    }
}

bool AbstractReadPaintService::updatePageByPosition(qint64 number)
{
    QMutexLocker locker(readingMutex);
    if (parseFinishData == nullptr || parseFinishData->getTotalPageCount() == 0) {
        qDebug().noquote() << "totalPageSize == 0";
        return false;
    }
    std::unique_ptr<PageIndexHandle> handle = parseFinishData->getPageIndexByPosition(number);
    if (isNonePage(handle.get())) {
        return false;
    }
    handleNextPageIndex(handle.get());
    setUserSelectedCatalog(false);
    savePositionAndPrepareData(handle.get());
    return true;
}

QPair<ElementArea*, ElementArea*> AbstractReadPaintService::findElementForBothEnd(Stress* stress)
{
    return pagePaintService->findElementForBothEnd(stress);
}

ElementArea* AbstractReadPaintService::findElementFromPoint(bool exact, QPoint* point)
{
    return pagePaintService->findElementFromPoint(exact, point);
}

void AbstractReadPaintService::initSelectionParameter(ElementArea* area, QPoint* point)
{
    pagePaintService->initSelectionParameter(area, point);
}

ElementArea* AbstractReadPaintService::getStressStart(Stress* stress) { return stressArea(stress, true); }

ElementArea* AbstractReadPaintService::getStressEnd(Stress* stress) { return stressArea(stress, false); }

ElementArea* AbstractReadPaintService::stressArea(Stress* stress, bool start)
{
    TextStress* held = stress == nullptr || stressService == nullptr ? nullptr
                                                                     : stressService->getTextStress(stress->getNumber());
    if (held == nullptr) {
        return nullptr;
    }
    Page* page = getPage();
    auto find = [&](TextPage* side) {
        return start ? held->getStartArea(&side->lines) : held->getEndArea(&side->lines);
    };
    ElementArea* area = find(page->leftPage.get());
    if (area == nullptr && config->getPageNum() == PageIndexService::DoublePage) {
        area = find(page->rightPage.get());
    }
    return area;
}

bool AbstractReadPaintService::isSelected() { return getSelection()->isSelected(); }

TextSelection* AbstractReadPaintService::getSelection() { return pagePaintService->getSelection(); }

QString AbstractReadPaintService::getSelectedText()
{
    TextSelection* selection = getSelection();
    Position* start = selection->getStartPosition();
    Position* end = selection->getEndPosition();
    if (start == nullptr || end == nullptr) {
        return QString();
    }
    try {
        TextBuildTraverser traverser(this);
        traverser.traverse(start, end);
        return traverser.getText();
    } catch (const std::out_of_range& fault) {
        qWarning().noquote() << "AbstractReadPaintService: the selected text cannot be read:" << fault.what();
        return QString();
    }
}

void AbstractReadPaintService::stopSelectionThisTextPage() { pagePaintService->stopSelectionThisTextPage(); }

void AbstractReadPaintService::rePaint() { readArea->repaint(); }

void AbstractReadPaintService::saveReadHistory(qint64 number)
{
    SaveHistoryHandler::saveReadHistory(readHistoryService.get(), user->getUserId(),
                                        QString::fromStdString(book->bookId), number);
}

int AbstractReadPaintService::getCharWidth(int pixelSize, QString text)
{
    return TextMeasure::width(config->getFontName(), pixelSize, text.toStdString());
}

int AbstractReadPaintService::getFontSize(QTTextStyle* style)
{
    const ReadAreaConfig area = config->getCurrentReadAreaConfig();
    if (style != nullptr) {
        const int size = StyleService(area.fontSize, area.scale).getValueBySizeUnit(&style->fontSize, 0);
        if (size > 0) {
            return size;
        }
    }
    return area.fontSize;
}

std::unique_ptr<StressService> AbstractReadPaintService::takeStressService()
{
    // Not while a page is prepared: the preparation lists the store's marks.
    QMutexLocker locker(readingMutex);
    if (stressService != nullptr) {
        stressService->detachFromReading();
    }
    return std::move(stressService);
}
