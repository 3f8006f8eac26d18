#pragma once

#include "reader/engine/api/AbstractReadService.h"
#include "reader/engine/facade/PopupCloseList.h"
#include "reader/engine/layout/AbstractTextStressBase.h"
#include "reader/engine/layout/ElementArea.h"

#include <memory>
#include <vector>

class PagePaintService;
class QMutex;
class TextPage;
class TextParagraphServiceHandler;
struct Book;

// The reading facade of one open book without its input handlers: page state,
// page preparation and turning, the book's services, read-position saving and
// the pop-ups to close.
//
// Locking: the reading service's mutex (handed in with setReadingMutex)
// guards the page cursors, the prepared page and the parse results.
// createParagraphBuilder, nextPage, previousPage and updatePageByPosition
// take it themselves (so do the input handlers); the lower steps (the two
// handleNextPageIndex, handlePreviousPageIndex, savePositionAndPrepareData,
// preparePage) and paint expect their caller to hold it, as the window does
// around the preparation that follows finishPart and around painting. The
// window's repaint callbacks are made after the mutex is released.
class AbstractReadPaintService : public AbstractReadService {
public:
    // Takes over the page index; the rest stays the caller's.
    AbstractReadPaintService(Book* book, SDKParaInfo* user, ReadAreaInterface* readArea, ConfigCoreService* config,
                             PageIndexService* pageIndex, QThreadPool* pool, bool debug);
    ~AbstractReadPaintService() override;
    AbstractReadPaintService(const AbstractReadPaintService&) = delete;
    AbstractReadPaintService& operator=(const AbstractReadPaintService&) = delete;

    // The reading service's mutex; null (the default) locks nothing.
    void setReadingMutex(QMutex* mutex) { readingMutex = mutex; }

    // The parse results of the book; called once, on the first finishPart,
    // without the reading mutex (it takes it).
    void createParagraphBuilder() override;
    // The same over given parse results.
    void createParagraphBuilder(std::unique_ptr<ParseFinishData> data);
    ParagraphBuilder* getParagraphBuilder() override { return paragraphBuilder.get(); }
    ParseFinishData* getParseFinishData() override { return parseFinishData.get(); }
    // Draws the prepared page or spread: background pictures, line
    // backgrounds, marks, the selection, page numbers once numbered, the text
    // and in double mode the separator. Expects the reading mutex held.
    void paint(PaintService* painter, PageIndexService::PageNum pageNum) override;
    // The stress whose note mark, as last painted, holds the point (edges
    // included); null when none.
    Stress* findStressFromIconPoint(QPoint* point);

    TextParagraphService* loadTextParagraphService(Position* position) override;
    void setParseFinish(bool finished) override { parseFinished = finished; }
    bool getParseFinish() override { return parseFinished; }
    void setUserSelectedCatalog(bool selected) override { userSelectedCatalog = selected; }
    PageIndexService* getPageIndexService() override { return pageIndexService.get(); }
    Page* getPage() override;
    // A live selection keeps its ends across the new page: they are copied
    // out of the old page first, whose areas the preparation frees.
    void preparePage() override;
    void nextPage() override;
    void previousPage() override;
    bool handlePreviousPageIndex() override;
    bool handleNextPageIndex() override;
    // Shows the page, or the spread from it; the handle is only read.
    bool handleNextPageIndex(PageIndexHandle* handle) override;
    void savePositionAndPrepareData(PageIndexHandle* handle) override;
    bool updatePageByPosition(qint64 number) override;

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
    // store and never deletes it. Once the facade is gone the store still
    // serves its tables and held records, but no question about pages.
    std::unique_ptr<StressService> takeStressService();

protected:
    // The turns with the reading mutex held by the caller; true when the
    // page changed and the window has to be told.
    bool turnToNextPage();
    bool turnToPreviousPage();

    bool isDoubleMode();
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
    void paintPage(int x, PageIndexHandle* handle, TextPage* page, PaintService* painter);
    void paintSeparator(PaintService* painter);
    void holdSelectionAcrossPrepare();
    // Turns under the reading mutex, then tells the window once it is free.
    void turnAndTell(bool (AbstractReadPaintService::*turn)());
    // The area of the held stress's start or end on the shown page(s).
    ElementArea* stressArea(Stress* stress, bool start);

    bool parseFinished = false;
    bool userSelectedCatalog = false;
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
    ElementArea heldStart;
    ElementArea heldEnd;
    ElementArea heldFixedStart;
};
