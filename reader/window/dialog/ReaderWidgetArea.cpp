// The reading area: painting, input with its thresholds, jumps and re-layouts.
#include "reader/window/dialog/ReaderWidget.h"

#include "reader/window/dialog/ReaderParseThread.h"
#include "reader/window/lists/BookMarkUIService.h"
#include "reader/window/lists/ReaderCommonFrame.h"

#include "app/foundation/paint/PaintService.h"
#include "app/foundation/system/SystemService.h"
#include "app/foundation/theme/PageStyle.h"
#include "app/foundation/widget/Splitter.h"
#include "app/foundation/window/Dialog.h"
#include "app/foundation/window/IdleFrameSync.h"
#include "app/foundation/window/WindowCommonService.h"
#include "core/foundation/model/Catalog.h"
#include "core/foundation/model/PageIndexHandle.h"
#include "reader/engine/api/AbstractReadService.h"
#include "reader/engine/api/Stress.h"
#include "reader/engine/api/StressService.h"
#include "reader/engine/api/StressType.h"
#include "reader/engine/config/ConfigCoreService.h"
#include "reader/engine/layout/ElementPosition.h"
#include "reader/engine/layout/Page.h"
#include "reader/engine/layout/TextPage.h"
#include "reader/engine/open/ReaderService.h"
#include "reader/engine/parse/ParseFinishData.h"
#include "reader/engine/stress/BookMarkService.h"
#include "reader/engine/stress/TextStress.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QPainter>
#include <QWindow>
#include <QtMath>

#include <utility>

namespace {

// Halves go up: 2.5 gives 3, -2.5 gives -2.
QPoint integerPoint(const QPointF& point)
{
    return QPoint(qFloor(point.x() + 0.5), qFloor(point.y() + 0.5));
}

// Within 5 pixels of the press point a move is ignored and a release is a tap.
bool nearPress(QPoint point, QPoint press)
{
    return qAbs(point.x() - press.x()) <= 5 && qAbs(point.y() - press.y()) <= 5;
}

}  // namespace

void ReaderWidget::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    PageStyle* style = getCurrentPageStyle();
    QPainter painter(this);
    if (event->rect() != rect()) {
        // The page's painter leaves out what lies outside.
        painter.setClipRegion(event->region());
    }
    painter.setPen(Qt::transparent);
    painter.setBrush(QColor(style ? style->backgroundColor : QStringLiteral("#FFFFFF")));
    // Every pixel: nothing beneath is painted first.
    painter.fillRect(rect(), painter.brush());
    const bool pagePainted = readerService && isNeedUpdateContent;
    if (pagePainted && !std::exchange(isPagePainted, true) && isCatalogInModel) {
        // The list's rows cost more than the page the first time (their
        // glyphs): they take the next frame, queued ahead of what this paint
        // queues (the wait for the window system to take this frame, the
        // page ahead), so they follow the page at once.
        QMetaObject::invokeMethod(this, [this] { showCatalogEarly(); }, Qt::QueuedConnection);
    }
    frameSync->framePainted();
    if (!pagePainted) {
        return;
    }
    QMutexLocker locker(readerService->getMutex());
    PaintService paint(&painter);
    readService->paint(&paint, readService->getPageIndexService()->getPageNum());
}

void ReaderWidget::mousePressEvent(QMouseEvent* event)
{
    if (!isContentReady || !readService) {
        return;
    }
    const QPoint point = integerPoint(event->localPos());
    if (event->button() == Qt::LeftButton) {
        forgetRememberedPosition();
        takeFocusFromSearch(true);
        pressPoint = point;
        readService->onFingerPress(point, selectionColor());
    } else if (event->button() == Qt::RightButton) {
        const ReadAreaConfig area = readService->getConfigCoreService()->getCurrentReadAreaConfig();
        if (point.y() >= 0 && point.y() < area.hostField10) {
            const bool single = readService->getConfigCoreService()->getPageNum() == PageIndexService::SinglePage;
            operBookMark(single || point.x() <= area.width);
        } else {
            readService->onRightClick(point);
        }
    }
}

void ReaderWidget::operBookMark(bool left)
{
    // A guest keeps no marks: nothing a guest marks could be stored or pushed.
    if (!readService || isGuest()) {
        return;
    }
    // As any click on the page, it first closes the pop-ups: a mark being
    // made there is stored by their rules, so no bookmark lands under it.
    closePopups();
    StressService* store = readService->getStressService();
    if (store->isExistBookMark(left)) {
        std::vector<long long> numbers;
        for (TextStress* mark : store->deleteBookMark(left)) {
            numbers.push_back(mark->getStress()->getNumber());
        }
        for (long long number : numbers) {
            deleteStress(number);
            if (bookMarks) bookMarks->deleteBookMark(number);
        }
    } else {
        std::unique_ptr<Stress> mark = store->addBookMark(left);
        if (!mark) {
            return;
        }
        const long long number = mark->getNumber();
        // Refused, and said, where the reader's highlight or note starts.
        saveStress(mark.release());
        TextStress* held = getTextStress(number);
        if (bookMarks && held && held->getStress()->stressType == StressBookmark) {
            bookMarks->insertBookMark(held->getStress());
        }
    }
    update();
}

void ReaderWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (!isContentReady || !readService) {
        return;
    }
    const QPoint point = integerPoint(event->localPos());
    if (!nearPress(point, pressPoint)) {
        readService->onFingerMove(point);
    }
}

void ReaderWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (isDoubleClicked) {
        isDoubleClicked = false;
        return;
    }
    if (!isContentReady || !readService || event->button() != Qt::LeftButton) {
        return;
    }
    const QPoint point = integerPoint(event->localPos());
    if (nearPress(point, pressPoint)) {
        readService->onFingerSingleTap(point);
    } else {
        readService->onFingerRelease(point);
    }
}

void ReaderWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Before the reading objects exist there is nothing to select.
    if (!readService) {
        return;
    }
    readService->onDoubleClick(integerPoint(event->localPos()));
    isDoubleClicked = true;
}

void ReaderWidget::wheelEvent(QWheelEvent* event)
{
    if (!isContentReady || !readService) {
        return;
    }
    const QPoint angle = event->angleDelta();
    const int delta = qAbs(angle.x()) > qAbs(angle.y()) ? angle.x() : angle.y();
    int acting = delta;
    if (SystemService::getOSName() == SystemService::MAC) {
        // One scroll gesture turns one page: act on its end only.
        if (delta != 0) {
            lastWheelDelta = delta;
        }
        if (event->phase() != Qt::ScrollEnd) {
            return;
        }
        acting = lastWheelDelta;
        lastWheelDelta = 0;
    } else {
        lastWheelDelta = delta;
    }
    if (acting > 0) {
        readService->onWheetUp();
    } else if (acting < 0) {
        readService->onWheetDown();
    }
}

void ReaderWidget::keyPress(QKeyEvent* event)
{
    if (readService) readService->onKeyPress(event);
}

void ReaderWidget::keyRelease(QKeyEvent* event)
{
    if (readService) readService->onkeyRelease(event);
}

void ReaderWidget::entryNextPage()
{
    if (!readService) return;
    readService->setPress(true);
    readService->onFingerSingleTap(QPoint(width(), 0));
}

void ReaderWidget::entryPreviousPage()
{
    if (!readService) return;
    readService->setPress(true);
    readService->onFingerSingleTap(QPoint(0, 0));
}

void ReaderWidget::entryPageByCatalog(Catalog* catalog)
{
    if (!readService || !catalog) {
        return;
    }
    readService->runClose();
    // While the book is laid out (again) its anchors may still name pages of
    // the layout before, or none yet: the jump waits for the new layout.
    if (isLayoutUnderWay()) {
        pendingJump = [this, catalog] { entryPageByCatalog(catalog); };
        return;
    }
    {
        QMutexLocker locker(readerService->getMutex());
        std::unique_ptr<PageIndexHandle> found =
            readService->getParseFinishData()->getPageIndexByHtmlFileName(catalog->link);
        if (!found) {
            locker.unlock();
            showMessage(QStringLiteral("这个目录项在书中找不到对应的页面 !!"));
            return;
        }
        PageIndexHandle copy = *found;
        readService->handleNextPageIndex(&copy);
        readService->savePositionAndPrepareData(found.get());
    }
    forgetRememberedPosition();
    isNeedUpdateContent = true;
    update();
}

void ReaderWidget::entryPageByNumber(long long number)
{
    if (!readService) {
        return;
    }
    readService->runClose();
    // The pages are known once the book is laid out: until then the jump
    // waits. The facade takes the reading mutex itself here.
    if (isLayoutUnderWay()) {
        pendingJump = [this, number] { entryPageByNumber(number); };
    } else if (readService->updatePageByPosition(number)) {
        forgetRememberedPosition();
        update();
    }
}

void ReaderWidget::forgetRememberedPosition()
{
    // Only the window's own place mark goes: a mark of the reader's held at
    // the same start stays.
    TextStress* mark = currentPosition != -1 ? getTextStress(currentPosition) : nullptr;
    if (mark && mark->getStress()->stressType == StressPositionMark) {
        readService->getStressService()->deleteStressFromMemory(mark->getStress());
    }
    currentPosition = -1;
}

void ReaderWidget::startChangeConfig()
{
    if (!readerService || isClosing) {
        return;
    }
    if (!isFirstOpenReturned) {
        // Run once the first open's job has returned (parseReturned).
        isRelayoutPending = true;
        return;
    }
    readerService->cancelOpenBook();
    recordCurrentPosition();
    startParse(false, currentPosition != -1 ? rememberedPageStart : -1);
}

void ReaderWidget::recordCurrentPosition()
{
    // A position already remembered is reused, so repeated re-layouts do not drift.
    if (currentPosition != -1 || !readService) {
        return;
    }
    QMutexLocker locker(readerService->getMutex());
    // The page's areas hold only until the next preparation: read them under the mutex.
    BookMarkService marks(book, config.get(), readService);
    Page* page = readService->getPage();
    TextPage* side = page->leftPage.get();
    long long start = marks.getCurrentBookMarkStart(side);
    if (start == -1 && readService->getPageIndexService()->getPageNum() == PageIndexService::DoublePage) {
        side = page->rightPage.get();
        start = marks.getCurrentBookMarkStart(side);
    }
    if (start == -1) {
        return;
    }
    currentPosition = start;
    // The re-layout begins where the shown page began, as its layout
    // recorded it: the parse that replaces that layout may have taken its
    // pages already, and the elements before the first character (a style, a
    // run's start) belong to the page too.
    rememberedPageStart = side->start->position.getCurrentNumber();
    std::unique_ptr<Stress> mark = marks.makeBookMarkStress();
    locker.unlock();
    if (mark) {
        mark->stressType = StressPositionMark;
        readService->getStressService()->addStressToMemory(std::move(mark));
    }
}

void ReaderWidget::updateReadAreaSize(PageIndexService::PageNum pageNum)
{
    const int areaWidth = pageNum == PageIndexService::DoublePage ? (width() - 2 * margin) / 2 : width();
    config->setReaderAreaSize(QSize(areaWidth, height()));
}

void ReaderWidget::areaUpdate()
{
    if (!readService) {
        return;
    }
    if (!isFirstOpenReturned) {
        // The first open keeps the size it began with; the area takes the
        // widget's size when the re-layout follows it.
        isRelayoutPending = true;
        return;
    }
    updateReadAreaSize(readService->getPageIndexService()->getPageNum());
    startChangeConfig();
}

void ReaderWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!isBookOpened) {
        openBook();
        // Without a theme the book stays closed: the first resize was its chance.
        isBookOpened = true;
        return;
    }
    // The left panel's animation re-lays out once at its end.
    if (!isContentReady || !readService || isAnimating) {
        return;
    }
    isNeedUpdateContent = true;
    const ReadAreaConfig area = config->getCurrentReadAreaConfig();
    const bool doublePage = readService->getPageIndexService()->getPageNum() == PageIndexService::DoublePage;
    const int expectedWidth = doublePage ? area.width * 2 : area.width;
    // The re-layout cancels the parse it replaces; a first open still
    // running is not cancelled but followed.
    if (qAbs(width() - expectedWidth) >= 10 || qAbs(height() - area.height) >= 10) {
        areaUpdate();
    }
}

void ReaderWidget::resizeReaderDialog(QResizeEvent* event)
{
    const QSize size = event->size();
    const int titleHeight = titleWidget ? titleWidget->height() : 0;
    const int h = size.height() - titleHeight - 2 * margin;
    const int w = size.width() - 2 * margin;
    content->resize(w, h);
    splitter->resize(w, h);
    leftFrame->resize(leftFrame->width(), h);
    resize(w - leftFrame->width(), h);
}

void ReaderWidget::windowsStatusChange()
{
    if (isContentReady) areaUpdate();
}

void ReaderWidget::pressHandlerMouse(QMouseEvent*) { isNeedUpdateContent = false; }

void ReaderWidget::releaseHandlerMouse(QMouseEvent*)
{
    isNeedUpdateContent = true;
    if (!leftFrame->isHidden()) {
        config->setLeftPanelWidth(leftFrame->width());
    }
    areaUpdate();
}

void ReaderWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!isContentReady && !isFirstExposeWatched && window()->windowHandle()) {
        isFirstExposeWatched = true;
        window()->windowHandle()->installEventFilter(this);
    }
}

bool ReaderWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window()->windowHandle()) {
        if (event->type() != QEvent::Expose) {
            return false;
        }
        watched->removeEventFilter(this);
        // The window system takes a while to make and map the window; a page
        // the parse prepared meanwhile goes into the window's first paint,
        // which would otherwise show an empty page, and then the page after
        // the window system has taken that frame.
        if (!isContentReady) {
            QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        }
        return false;
    }
    if (event->type() == QEvent::Show && watched->property(ListThemePending).toBool()) {
        themeList(static_cast<QWidget*>(watched));
        return false;
    }
    if (windowService) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease: windowService->clear(); break;
        case QEvent::MouseButtonDblClick:
            windowService->mouseDoublePressEvent(static_cast<QMouseEvent*>(event));
            break;
        case QEvent::Enter: windowService->clearCursor(); break;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
