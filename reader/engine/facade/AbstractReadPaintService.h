#pragma once

#include "reader/engine/api/AbstractReadService.h"
#include "reader/engine/facade/PopupCloseList.h"
#include "reader/engine/facade/SparePage.h"
#include "reader/engine/layout/AbstractTextStressBase.h"
#include "reader/engine/layout/ElementArea.h"

#include <QObject>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

struct Catalog;
class PagePaintService;
class QMutex;
class TextPage;
class TextParagraphServiceHandler;
struct Book;

// The reading facade of one open book without its input handlers: page state,
// page preparation and turning, the book's services, read-position saving and
// the pop-ups to close.
//
// Locking. The reading service's mutex (handed in with setReadingMutex) guards
// the page cursors, the prepared page, the selection and the parse results.
// - Take it themselves; call them without it: createParagraphBuilder,
//   nextPage, previousPage, updatePageByPosition, takeStressService and the
//   input handlers of ReaderServiceFinal (onFingerPress, onFingerMove,
//   onFingerRelease, onFingerSingleTap, onDoubleClick, onRightClick,
//   onWheetUp, onWheetDown).
// - Expect the caller to hold it (asserted in debug builds): the two
//   handleNextPageIndex, handlePreviousPageIndex, savePositionAndPrepareData,
//   preparePage, askForPicturesAround, shownCatalog and paint, as the window
//   holds it around the preparation that follows finishPart and around
//   painting.
// - Take none and need none: the flags (setParseFinish and getParseFinish on
//   any thread; setPress, setUserSelectedCatalog, the key handlers), the
//   getters of the book's services, the pop-up list (runClose calls the
//   window), saveReadHistory and the measuring. The readers of the shown page
//   (getPage, getStressStart and getStressEnd, findElementForBothEnd,
//   findElementFromPoint, the selection's operations and getSelectedText)
//   lock nothing; their answers point into the page and hold until the next
//   preparation, so a caller that may meet a preparation on the work pool
//   holds the mutex while it uses them.
// - The page laid out ahead after a paint, from the event loop of the
//   facade's thread, takes the mutex only when it is free: it never waits
//   for a preparation on the work pool.
// Every callback to the window (ReadAreaInterface) is made with the mutex
// free, so a window that paints at once, or runs a nested event loop that
// paints, does not deadlock; paint's catalog selection is posted to the
// facade's thread for that reason. The one exception is
// getCurrentPageStyle, a plain read of the window's theme that paint needs.
class AbstractReadPaintService : public AbstractReadService {
public:
    // Takes over the page index; the rest stays the caller's.
    AbstractReadPaintService(Book* book, SDKParaInfo* user, ReadAreaInterface* readArea, ConfigCoreService* config,
                             PageIndexService* pageIndex, QThreadPool* pool, bool debug);
    ~AbstractReadPaintService() override;
    AbstractReadPaintService(const AbstractReadPaintService&) = delete;
    AbstractReadPaintService& operator=(const AbstractReadPaintService&) = delete;

    // The book's catalog is about to go: a hand-over still queued names no entry.
    void forgetPaintedCatalog() { paintedCatalog = nullptr; }

    // The reading service's mutex; null (the default) locks nothing.
    void setReadingMutex(QMutex* mutex) { readingMutex = mutex; }
    QMutex* getReadingMutex() override { return readingMutex; }
    void letPassedPagesGo() override;

    // The parse results of the book; called once, on the first finishPart.
    void createParagraphBuilder() override;
    // The same over given parse results.
    void createParagraphBuilder(std::unique_ptr<ParseFinishData> data);
    ParagraphBuilder* getParagraphBuilder() override { return paragraphBuilder.get(); }
    ParseFinishData* getParseFinishData() override { return parseFinishData.get(); }
    // Draws the prepared page or spread: background pictures, line
    // backgrounds, marks, the selection, page numbers once numbered, the text
    // and in double mode the separator.
    void paint(PaintService* painter, PageIndexService::PageNum pageNum) override;
    // The bottom margin, below the text area.
    QRect pageNumberBand() override;
    // Takes no lock but its own.
    void holdUntilPainted(std::shared_ptr<FirstPageHold> hold) override;
    // The stress whose note mark, as last painted, holds the point (edges
    // included); null when none.
    Stress* findStressFromIconPoint(QPoint* point);

    TextParagraphService* loadTextParagraphService(Position* position) override;
    // Written on the parse threads, read by paint.
    void setParseFinish(bool finished) override { parseFinished.store(finished); }
    bool getParseFinish() override { return parseFinished.load(); }
    void setUserSelectedCatalog(bool selected) override { userSelectedCatalog = selected; }
    Catalog* shownCatalog() override;
    PageIndexService* getPageIndexService() override { return pageIndexService.get(); }
    Page* getPage() override;
    // A live selection keeps its ends across the new page: they are copied
    // out of the old page first, whose areas the preparation frees. A
    // paragraph that cannot be laid out leaves the page empty. It asks for
    // the pictures of the page itself; those of the pages around it are
    // asked for by askForPicturesAround.
    void preparePage() override;
    // Once per preparation: asks for the pictures of the pages the next turns
    // and the turn back show, and lets those of pages passed go. The idle
    // after a paint calls it, so a turn's frame waits for none of it.
    void askForPicturesAround();
    void nextPage() override;
    void previousPage() override;
    bool handlePreviousPageIndex() override;
    bool handleNextPageIndex() override;
    // Shows the page, or the spread from it; the handle is only read.
    bool handleNextPageIndex(PageIndexHandle* handle) override;
    void savePositionAndPrepareData(PageIndexHandle* handle) override;
    bool updatePageByPosition(qint64 number) override;
    // Takes the reading mutex itself.
    bool completeSpread() override;
    // Preparations that showed the page laid out ahead instead of laying it out.
    int getSparePagesShown() const { return sparePagesShown; }
    int beginLayout() override;
    int currentLayout() override { return layout.load(); }

    QPair<ElementArea*, ElementArea*> findElementForBothEnd(Stress* stress) override;
    ElementArea* findElementFromPoint(bool exact, QPoint* point) override;
    void initSelectionParameter(ElementArea* area, QPoint* point) override;

    ReadAreaInterface* getReadAreaInterface() override { return readArea; }
    ConfigCoreService* getConfigCoreService() override { return config; }
    QTBookZipFileService* getBookZipFileService() override { return zipFileService.get(); }
    ElementArea* getStressStart(Stress* stress) override;
    ElementArea* getStressEnd(Stress* stress) override;
    bool isSelected() override;
    TextSelection* getSelection() override;
    QString getSelectedText() override;
    void stopSelectionThisTextPage() override;
    void rePaint() override;
    void stressRestore(AbstractTextStressBase*) override {}
    QThreadPool* getPool() override { return pool; }
    PagePaintService* getPagePaintService() { return pagePaintService.get(); }
    // Null once the store has been handed over.
    StressService* getStressService() override { return stressService.get(); }
    BookReadHistoryService* getReadHistoryService() override { return readHistoryService.get(); }
    void saveReadHistory(qint64 number) override;
    int getCharWidth(int pixelSize, QString text) override;
    int getFontSize(QTTextStyle* style) override;
    SDKParaInfo* getSDKParaInfo() override { return user; }

    bool isNeedClose() override { return closeList.isNeedClose(); }
    void runClose() override { closeList.runClose(readArea); }
    void addCloseType(CloseType type) override { closeList.addCloseType(type); }
    void clearClose() override { closeList.clearClose(); }

    // Hands the book's stress store to the caller (the window's closing push,
    // which outlives the reading objects); from then on the facade has no
    // store and never deletes it, and the store refers to neither the facade
    // nor its page: it serves its tables and memory alone.
    std::unique_ptr<StressService> takeStressService();

protected:
    // The turns with the reading mutex held by the caller; true when the
    // page changed and the window has to be told.
    bool turnToNextPage();
    bool turnToPreviousPage();

    bool isDoubleMode();
    // Debug builds: the reading mutex, when there is one, is held.
    void expectLocked() const;
    // Whether the area is a copy the facade holds for the selection rather
    // than an area of the shown page.
    bool isHeldArea(const ElementArea* area) const;
    // An area's place without its links into a page that is about to go.
    static ElementArea detached(const ElementArea& area);

    bool debug;
    Book* book;
    QMutex* readingMutex = nullptr;
    PopupCloseList closeList;
    // The steps of paint. x is the page's left edge (0, or one page width).
    void paintBackground(int x, PageIndexHandle* handle, PaintService* painter);
    void paintHighlightData(PaintService* painter, TextPage* page, int x,
                            std::vector<AbstractTextStressBase*>* stresses);
    void drawStress(const std::vector<AbstractTextStressBase::Rectangle>& rectangles, Stress* stress,
                    PaintService* painter);
    void drawPageNumber(PaintService* painter, int x, PageIndexHandle* handle);

private:
    // The cursors a turn forward would set; none where it would not turn.
    std::optional<PageCursors> nextCursors();
    // The cursors showing the page, or the spread from it; none where the
    // page is not shown.
    std::optional<PageCursors> cursorsFrom(const PageIndexHandle& page);
    // Sets the cursors where there are some; whether it did.
    bool turnTo(const std::optional<PageCursors>& to);
    // After a paint: the pictures around the shown page are asked for and the
    // page after it is laid out once the event loop has handed the frame on,
    // unless the mutex is busy (a preparation on the work pool) then.
    void askForSparePage();
    void layOutSparePage();
    // What a layout of the cursors' page or spread depends on besides the
    // paragraphs; none where a side would run to the book's end, which the
    // parse may still move.
    std::optional<SparePage::Key> layoutKey(const PageCursors& cursors);
    // Whether the spare was laid out for the shown cursors from the
    // paragraphs the book gives now.
    bool spareFitsShownPage();
    // Swaps the spare in; the page it replaces stays in the spare until
    // letReplacedPageGo.
    void showSparePage();
    // Starts the paragraph cache's next preparation (it may let paragraphs go).
    void beginParagraphPreparation();
    // After the frame of a page swapped in: the page it replaced goes and the
    // next preparation starts.
    void letReplacedPageGo();
    void paintPage(int x, PageIndexHandle* handle, TextPage* page, PaintService* painter);
    void paintSeparator(PaintService* painter);
    // The entry of the shown page, or of the spread's right page where it has
    // one; null when the reader picked one or no page is shown.
    Catalog* catalogOf(PageIndexService::PageNum pageNum);
    void selectCatalogAfterPainting(Catalog* entry);
    void holdSelectionAcrossPrepare();
    // Turns under the reading mutex, then tells the window once it is free.
    void turnAndTell(bool (AbstractReadPaintService::*turn)());
    // The area of the held stress's start or end on the shown page(s).
    ElementArea* stressArea(Stress* stress, bool start);

    std::atomic<bool> parseFinished{false};
    std::atomic<int> layout{0};
    // The cursors name pages of the layout before the one being made.
    bool cursorsOfEarlierLayout = false;
    bool userSelectedCatalog = false;
    // The catalog entry of the last painted page, handed to the window once
    // painting is over (from the event loop of the facade's thread).
    Catalog* paintedCatalog = nullptr;
    bool catalogPosted = false;
    QObject windowCalls;
    QThreadPool* pool;
    ReadAreaInterface* readArea;
    ConfigCoreService* config;
    SDKParaInfo* user;
    // Released in reverse order: the page before the paragraphs its lines
    // point into, the paragraphs before the parse data they were read from.
    std::unique_ptr<PageIndexService> pageIndexService;
    std::unique_ptr<BookReadHistoryService> readHistoryService;
    std::unique_ptr<QTBookZipFileService> zipFileService;
    std::unique_ptr<StressService> stressService;
    std::unique_ptr<ParseFinishData> parseFinishData;
    std::unique_ptr<ParagraphBuilder> paragraphBuilder;
    std::unique_ptr<TextParagraphServiceHandler> paragraphHandler;
    std::unique_ptr<PagePaintService> pagePaintService;
    SparePage spare;
    bool sparePosted = false;
    // A preparation has not asked for the pictures around its page yet.
    bool picturesAroundPending = false;
    // The spare holds the page a turn swapped out.
    bool replacedPageHeld = false;
    int sparePagesShown = 0;
    ElementArea heldStart;
    ElementArea heldEnd;
    ElementArea heldFixedStart;
    // The parse's hold until the first page is painted: the next preparation
    // takes over the one that came (under holdMutex, as it comes on a parse
    // thread), and the paint of that page (under the reading mutex) posts its
    // release, which the event loop runs once the painted frame is handed on.
    std::mutex holdMutex;
    std::shared_ptr<FirstPageHold> arrivedHold;
    std::shared_ptr<FirstPageHold> preparedHold;
};
