#pragma once

#include "reader/engine/api/CloseType.h"
#include "reader/engine/page/PageIndexService.h"

#include <QPair>
#include <QPoint>
#include <QRect>
#include <QString>

#include <memory>

class AbstractTextStressBase;
struct Catalog;
class BookReadHistoryService;
class ConfigCoreService;
class ElementArea;
class FirstPageHold;
class Page;
class PaintService;
class ParagraphBuilder;
class ParseFinishData;
class Position;
class QKeyEvent;
class QTBookZipFileService;
class QMutex;
class QThreadPool;
class QTTextStyle;
class ReadAreaInterface;
class SDKParaInfo;
class Stress;
class StressService;
class TextParagraphService;
class TextSelection;
struct PageIndexHandle;

// The reading facade of one open book. The reading window reaches the book
// only through it, and the engine's parts reach each other's services through
// its getters. Called on the UI thread, except the page preparation that
// follows finishPart, which runs on the window's work pool under the reading
// service's mutex.
class AbstractReadService {
public:
    virtual ~AbstractReadService() = default;

    virtual void createParagraphBuilder() = 0;
    virtual ParagraphBuilder* getParagraphBuilder() = 0;
    virtual ParseFinishData* getParseFinishData() = 0;
    virtual void paint(PaintService* painter, PageIndexService::PageNum pageNum) = 0;
    // Where paint draws the page numbers, across both pages: all a paint must
    // cover when only the numbers change.
    virtual QRect pageNumberBand() = 0;
    // The parse's later work waits while this is kept (FirstPageHold): given
    // on a parse thread just before its finishPart, let go from the event
    // loop once the page prepared next is painted. By default at once.
    virtual void holdUntilPainted(std::shared_ptr<FirstPageHold> /*hold*/) {}

    // Input from the reading area.
    virtual void setPress(bool pressed) = 0;
    virtual void onKeyPress(QKeyEvent* event) = 0;
    virtual void onkeyRelease(QKeyEvent* event) = 0;
    virtual void onFingerPress(QPoint point, QString selectionColor) = 0;
    virtual void onFingerRelease(QPoint point) = 0;
    virtual void onFingerMove(QPoint point) = 0;
    virtual void onFingerReleaseAfterLongPress(QPoint point) = 0;
    virtual void onFingerMoveAfterLongPress(QPoint point) = 0;
    virtual void onFingerSingleTap(QPoint point) = 0;
    virtual bool onDoubleClick(QPoint point) = 0;
    virtual void onRightClick(QPoint point) = 0;
    virtual void onWheetUp() = 0;
    virtual void onWheetDown() = 0;

    // Page state, preparation and turning.
    virtual TextParagraphService* loadTextParagraphService(Position* position) = 0;
    virtual void setParseFinish(bool finished) = 0;
    virtual bool getParseFinish() = 0;
    virtual void setUserSelectedCatalog(bool selected) = 0;
    // The catalog entry the tree is to select for the shown page or spread
    // (the right page's where it has one); null when none is shown or the
    // reader picked an entry in the tree. With the reading mutex held.
    virtual Catalog* shownCatalog() = 0;
    virtual PageIndexService* getPageIndexService() = 0;
    virtual Page* getPage() = 0;
    virtual void preparePage() = 0;
    virtual void nextPage() = 0;
    virtual void previousPage() = 0;
    virtual bool handlePreviousPageIndex() = 0;
    virtual bool handleNextPageIndex() = 0;
    virtual bool handleNextPageIndex(PageIndexHandle* handle) = 0;
    virtual void savePositionAndPrepareData(PageIndexHandle* handle) = 0;
    virtual bool updatePageByPosition(qint64 number) = 0;
    // A spread shown without its right page, which the parse was still
    // filling, gets it once it is whole; true when the page changed.
    virtual bool completeSpread() = 0;
    // A parse of a new layout begins (on its thread): the page cursors name
    // pages of the layout before, so no turn starts from them until a page
    // of the new one is set. The answer numbers the layout.
    virtual int beginLayout() = 0;
    // The number of the layout begun last; 0 before any.
    virtual int currentLayout() = 0;

    // Selection and stresses on the prepared page. The pair is returned by
    // value, so no caller has to free it.
    virtual QPair<ElementArea*, ElementArea*> findElementForBothEnd(Stress* stress) = 0;
    virtual ElementArea* findElementFromPoint(bool forward, QPoint* point) = 0;
    virtual void initSelectionParameter(ElementArea* area, QPoint* point) = 0;

    // The book's services.
    virtual ReadAreaInterface* getReadAreaInterface() = 0;
    virtual ConfigCoreService* getConfigCoreService() = 0;
    virtual QTBookZipFileService* getBookZipFileService() = 0;
    virtual ElementArea* getStressStart(Stress* stress) = 0;
    virtual ElementArea* getStressEnd(Stress* stress) = 0;
    virtual bool isSelected() = 0;
    virtual TextSelection* getSelection() = 0;
    virtual QString getSelectedText() = 0;
    virtual void stopSelectionThisTextPage() = 0;
    virtual Position* getHyperlinkSource() = 0;
    virtual void rePaint() = 0;
    virtual void stressRestore(AbstractTextStressBase* stress) = 0;
    virtual QThreadPool* getPool() = 0;
    virtual StressService* getStressService() = 0;
    virtual BookReadHistoryService* getReadHistoryService() = 0;
    virtual void saveReadHistory(qint64 number) = 0;
    virtual int getCharWidth(int fontSize, QString text) = 0;
    virtual int getFontSize(QTTextStyle* style) = 0;
    virtual SDKParaInfo* getSDKParaInfo() = 0;
    // Held while a page is prepared or painted; null when there is none.
    virtual QMutex* getReadingMutex() { return nullptr; }
    // Once the turns pause, lets go of the pictures of the pages passed and of
    // those far ahead, and of the paragraphs of pages other than the shown
    // one and the one ahead; those of the page shown and its neighbours stay.
    virtual void letPassedPagesGo() {}

    // Pop-ups to close before the next press, tap or right click.
    virtual bool isNeedClose() = 0;
    virtual void runClose() = 0;
    virtual void addCloseType(CloseType type) = 0;
    virtual void clearClose() = 0;
};
