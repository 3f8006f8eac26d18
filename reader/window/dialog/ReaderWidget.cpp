#include "reader/window/dialog/ReaderWidget.h"

#include "reader/window/dialog/ImageSelectMenuUIService.h"
#include "reader/window/dialog/NoteDialogUIService.h"
#include "reader/window/dialog/ReaderParseThread.h"
#include "reader/window/dialog/SelectMenuUIService.h"
#include "reader/window/dialog/UpdateReaderThread.h"
#include "reader/window/fonts/TypeFaceLoaderThread.h"
#include "reader/window/fonts/TypeFacePanelService.h"
#include "reader/window/lists/BookMarkUIService.h"
#include "reader/window/lists/BookNoteUIService.h"
#include "reader/window/lists/CatalogUIService.h"
#include "reader/window/lists/ReaderCommonFrame.h"
#include "reader/window/marks/StressUIService.h"
#include "reader/window/panels/HelpPanelService.h"
#include "reader/window/panels/WordSettingUIService.h"
#include "reader/window/search/SeachPanelService.h"

#include "app/foundation/record/User.h"
#include "app/foundation/widget/Button.h"
#include "app/foundation/theme/ThemeService.h"
#include "app/foundation/widget/Splitter.h"
#include "app/foundation/window/Dialog.h"
#include "app/foundation/window/HintService.h"
#include "app/foundation/window/IdleFrameSync.h"
#include "app/foundation/window/WindowSurface.h"
#include "core/foundation/model/Book.h"
#include "core/foundation/model/PageIndexHandle.h"
#include "core/foundation/model/Position.h"
#include "hub/MainWindowHandler.h"
#include "reader/engine/api/AbstractReadService.h"
#include "reader/engine/api/SDKParaInfo.h"
#include "reader/engine/api/Stress.h"
#include "reader/engine/api/StressService.h"
#include "reader/engine/api/StressType.h"
#include "reader/engine/config/ConfigCoreService.h"
#include "reader/engine/layout/Page.h"
#include "reader/engine/local/FreedMemory.h"
#include "reader/engine/local/ReaderInitService.h"
#include "reader/engine/parse/QTBookZipFileService.h"
#include "reader/engine/open/ReaderClientService.h"
#include "reader/engine/open/ReaderService.h"
#include "reader/engine/stress/TextSelection.h"
#include "reader/engine/stress/TextStress.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMutexLocker>
#include <QPushButton>
#include <QThreadPool>

#include <utility>

ReaderWidget::ReaderWidget(QWidget* content, Splitter* splitter, Dialog* dialog, ReaderCommonFrame* leftFrame,
                           QWidget* title, int margin, QString fontName,
                           std::unique_ptr<ConfigCoreService> config, MainWindowHandler* hub)
    : QWidget(splitter),
      content(content),
      splitter(splitter),
      dialog(dialog),
      leftFrame(leftFrame),
      titleWidget(title),
      margin(margin),
      fontName(fontName),
      hub(hub),
      config(std::move(config)),
      parsePool(ReaderInitService::takeParsePool()),
      workPool(std::make_unique<QThreadPool>())
{
    setAttribute(Qt::WA_AcceptTouchEvents);
    // The paint fills the whole area with the page: the widgets beneath are
    // not painted first on every turn. A style sheet with a box or a see-through
    // background that reaches this widget would take that back.
    setAttribute(Qt::WA_OpaquePaintEvent);
    workPool->setMaxThreadCount(1);
    frameSync = new IdleFrameSync(this);
    turnsPaused = new QTimer(this);
    turnsPaused->setSingleShot(true);
    turnsPaused->setInterval(TurnsPausedMs);
    connect(turnsPaused, &QTimer::timeout, this, [this] {
        if (readService) readService->letPassedPagesGo();
        workPool->start([] { FreedMemory::giveBack(); });
    });

    splitter->setOpaqueResize(true);
    connect(splitter, &Splitter::releaseHandlerMouse, this, &ReaderWidget::releaseHandlerMouse);
    connect(splitter, &Splitter::pressHandlerMouse, this, &ReaderWidget::pressHandlerMouse);
    connect(dialog, &Dialog::windowsClose, this, &ReaderWidget::windowsClose);
    connect(dialog, &QDialog::finished, this, &ReaderWidget::readerDialogFinished);
    connect(dialog, &Dialog::keyRelease, this, &ReaderWidget::keyRelease);
    connect(dialog, &Dialog::keyPress, this, &ReaderWidget::keyPress);
    connect(dialog, &Dialog::resizeDialog, this, &ReaderWidget::resizeReaderDialog);
    connect(dialog, &Dialog::windowsMax, this, &ReaderWidget::windowsStatusChange);
    connect(dialog, &Dialog::windowsNormal, this, &ReaderWidget::windowsStatusChange);
    connect(this, &ReaderWidget::pagePrepared, this, &ReaderWidget::updateReaderContent, Qt::QueuedConnection);

    hint = new HintService(dialog, this);
    noteDialog = std::make_unique<NoteDialogUIService>(this, &currentStress, fontName);
    selectMenu = std::make_unique<SelectMenuUIService>(this, &currentStress, noteDialog.get(), fontName);
    imageMenu = std::make_unique<ImageSelectMenuUIService>(this, &currentStress, fontName);
    setEnabled(true);
    setMouseTracking(true);
    this->config->setDefaultFontName(fontName);
    if (PageStyle* style = getCurrentPageStyle()) {
        updateFrameTheme(*style);
        makeTitle();
        initPanels();
    }
}

ReaderWidget::~ReaderWidget()
{
    // No job of the window may outlive it: the pools drain before the reading
    // objects go, and the settings they read go last. A parse still running
    // (a window that goes without its close) is stopped, not waited out.
    if (readerService) {
        readerService->setClose(true);
        readerService->cancelOpenBook();
    }
    parsePool->waitForDone();
    workPool->waitForDone();
    closePanels();
    if (stressUIService && readerService) {
        // A window that goes without its close: jobs still waiting for the
        // note server keep the store.
        stressUIService->keepStore(readerService->takeStressService());
    }
    readerService.reset();
    parsePool.reset();
    workPool.reset();
    if (!readService) {
        // Never opened: the book and the parameters were never handed over.
        delete book;
        delete parameters;
    }
}

void ReaderWidget::openBook(Book* book, QString cacheFolder, User* user, SDKParaInfo* parameters,
                            UserFontFiles* fonts)
{
    fontFiles = fonts;
    this->book = book;
    this->cacheFolder = cacheFolder;
    this->user = user;
    this->parameters = parameters;
    // Styled before the window's layouts size (and so polish) its parts: a
    // sheet set on a polished tree restyles all of it.
    if (getCurrentPageStyle()) {
        updateTheme();
    }
}

void ReaderWidget::openBook()
{
    PageStyle* style = getCurrentPageStyle();
    if (isBookOpened || !style || !book) {
        return;
    }
    isBookOpened = true;
    if (!isVisible()) {
        // Opened before the window is shown: the theme's splitter handle
        // changes this widget's share, which a hidden splitter hands out only
        // when asked.
        splitter->refresh();
    }
    isContentReady = false;
    isNeedUpdateContent = false;

    const PageIndexService::PageNum pageNum = config->getPageNum();
    const int areaWidth = pageNum == PageIndexService::SinglePage ? width() : (width() - 2 * margin) / 2;
    config->setReaderAreaSize(QSize(areaWidth, height()));

    QString templatePath = hub ? hub->getXhtmlTemplateFile() : QString();
    QDir().mkpath(cacheFolder);
    const QFileInfo bookFile(QString::fromStdString(book->path));
    if (book->bookType == Book::TxtType || bookFile.suffix().compare("txt", Qt::CaseInsensitive) == 0) {
        // The conversion writes the chapters into a folder named by the book's
        // cache stem; a name that would leave the cache folder gets none, and
        // the parse then reports its failure.
        const QString folder = ReaderClientService::txtChapterFolder(cacheFolder, book->path);
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
        }
    }

    readerService = std::make_unique<ReaderService>(this, book, &cacheFolder, &templatePath, parameters, config.get(),
                                                    workPool.get(), false);
    readerService->setClose(false);
    readerService->initRowHeadTailChar();
    readService = readerService->getAbstractReadService();
    readService->getSelection()->setTextSelectionStyle(selectionColor());
    readService->getPageIndexService()->setPageNum(pageNum);

    long long start = hub ? hub->getReaderPosition(QString::fromStdString(book->bookId).toLongLong()) : 0;
    if (start == 0) {
        start = readerService->loadReadHistory();
    }

    stressUIService = std::make_unique<StressUIService>(QString::fromStdString(book->bookId), *parameters,
                                                        readService->getStressService(), config.get(), this,
                                                        workPool.get());
    stressUIService->loadStress();
    if (title.uploadStress.button) {
        connect(title.uploadStress.button, &QPushButton::clicked, stressUIService.get(),
                &StressUIService::manualUploadStress);
    }
    isFirstShow = true;
    openedPosition = qMax(0LL, start);
    startParse(true, start);
    loadTypeFace();
}

void ReaderWidget::holdFramesUntilPage(WindowSurface* surface)
{
    framesHeld = true;
    heldSurface = surface;
    dialog->setUpdatesEnabled(false);
    // A long first parse shows the window without its page meanwhile.
    QTimer::singleShot(FramesHeldMs, this, &ReaderWidget::releaseFrames);
}

void ReaderWidget::releaseFrames()
{
    if (!std::exchange(framesHeld, false)) return;
    // Its drawing memory made ready meanwhile is the window's from now on.
    if (heldSurface) heldSurface->beforeFirstPaint();
    // The whole window paints, and in one frame.
    dialog->setUpdatesEnabled(true);
}

void ReaderWidget::startParse(bool firstOpen, long long position)
{
    auto* job = new ReaderParseThread(book, firstOpen, position, config.get(), readerService.get());
    job->setAutoDelete(true);
    connect(job, &ReaderParseThread::showMessage, this, qOverload<QString>(&ReaderWidget::showMessage),
            Qt::QueuedConnection);
    connect(job, &ReaderParseThread::returned, this, &ReaderWidget::parseReturned, Qt::QueuedConnection);
    ++parsesUnderWay;
    parsePool->start(job);
}

void ReaderWidget::parseReturned(bool firstOpen)
{
    --parsesUnderWay;
    if (isClosing) {
        return;
    }
    if (firstOpen && !isFirstOpenReturned) {
        // Also after a first open that failed or stopped early: what the book
        // holds is all there is, and a re-layout or a search may use it.
        isFirstOpenReturned = true;
        // A parse that ended without a page shows the window as it is.
        releaseFrames();
        if (search) {
            search->wholeBookRead();
        }
        // The left panel's animation re-lays out at its end.
        if (std::exchange(isRelayoutPending, false) && !isAnimating) {
            areaUpdate();
        }
    }
    // The right page of the first spread may have been withheld while the
    // parse was still filling it.
    if (parsesUnderWay == 0 && readService->completeSpread()) {
        update();
    }
    if (parsesUnderWay == 0 && pendingJump) {
        // A parse that did not lay out the whole book leaves no layout to
        // jump in; its failure was told.
        const std::function<void()> jump = std::exchange(pendingJump, nullptr);
        if (readService->getParseFinish()) {
            jump();
        }
    }
}

bool ReaderWidget::isLayoutUnderWay()
{
    return parsesUnderWay > 0 || !readService->getParseFinish();
}

bool ReaderWidget::isGuest()
{
    const QString id = getUserId();
    return id.isEmpty() || id == User::NoneLoginUserId;
}

QString ReaderWidget::getUserId() { return parameters ? parameters->getUserId() : QString(); }

void ReaderWidget::windowsClose(QCloseEvent* event)
{
    // A note being written, or a menu's new mark, is kept before the closing
    // push takes the marks.
    closePopups();
    if (readerService) {
        readerService->cancelOpenBook();
        handleBookParseWork();
    }
    config->setReaderWindowSize(dialog->size());
    if (stressUIService) {
        // The push outlives the window: it takes the store with it.
        stressUIService->uploadStress(readerService->takeStressService());
    }
    if (!hub || !book) {
        return;
    }
    const long long bookId = QString::fromStdString(book->bookId).toLongLong();
    if (readService) {
        // A window closed before its first page keeps the place it opened at.
        long long position = openedPosition;
        {
            QMutexLocker locker(readerService->getMutex());
            if (Position* start = readService->getPage()->getStartPosition()) {
                position = start->getCurrentNumber();
            }
        }
        hub->saveReaderPosition(position, bookId);
    }
    event->accept();
    hub->removeCurrentOpenedReader(bookId);
}

void ReaderWidget::handleBookParseWork()
{
    if (!readerService) {
        return;
    }
    isClosing = true;
    closePanels();
    readerService->setClose(true);
    readerService->cancelOpenBook();
    // A parse job that was started sets the flag when it returns; waiting for
    // it is what keeps the model alive while the parse reads it.
    // Each wait ends as soon as the pool is done: the window closes the
    // moment the cancelled parse returns, not at the next tick of a poll.
    while (parsePool->activeThreadCount() > 0 && !readerService->isParseReturned()) {
        readerService->cancelOpenBook();
        parsePool->waitForDone(10);
    }
    parsePool->waitForDone();
    workPool->waitForDone();
    readerService->clear();
}

void ReaderWidget::readerDialogFinished(int) { handleBookParseWork(); }

void ReaderWidget::updateWindowTitle()
{
    if (!book) {
        return;
    }
    const QString text = QString::fromStdString(book->title);
    dialog->setWindowTitle(text);
    if (title.label) {
        title.label->setText(text);
    }
}

void ReaderWidget::turnOnReaderUI()
{
    updateWindowTitle();
    isNeedUpdateContent = true;
    update();
    splitter->setHandlerEnabled();
    if (isFirstShow) {
        makeNote();
        makeBookMarkList();
        if (!config->getLeftPanelStauts()) {
            leftWidgetHideAnimation();
            switchDNBStyle(QStringLiteral("dir"), true);
        } else if (!isAnimating) {
            // A size the area took while the first page was being made.
            const ReadAreaConfig area = config->getCurrentReadAreaConfig();
            const int pages = getPageNum() == PageIndexService::DoublePage ? 2 : 1;
            if (qAbs(width() - area.width * pages) >= 10 + 2 * margin || qAbs(height() - area.height) >= 10) {
                areaUpdate();
            }
        }
    }
    isFirstShow = false;
}

void ReaderWidget::showBookShelf()
{
    if (hub) hub->showBookShelf();
}

void ReaderWidget::showMessage(QString text)
{
    if (hub) hub->showMessage(text);
}

void ReaderWidget::showMessage(QWidget* content)
{
    if (hub) hub->showMessage(content);
}

void ReaderWidget::finishPart(PageIndexHandle* handle)
{
    if (!isParagraphBuilderCreated.exchange(true)) {
        readService->createParagraphBuilder();
    }
    // The window's own queued connection, made on the UI thread, carries the
    // news: nothing made on this thread is read there.
    auto* job = new UpdateReaderThread(handle, readService, readerService.get(), [this] { emit pagePrepared(); });
    job->setAutoDelete(true);
    workPool->start(job);
}

void ReaderWidget::nextPageReady()
{
    // The right page of a spread withheld when the page was prepared shows
    // now, not when the whole book is paginated. Before the first page is
    // ready, updateReaderContent completes the spread itself.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!isClosing && isContentReady && readService->completeSpread()) {
                update();
            }
        },
        Qt::QueuedConnection);
}

void ReaderWidget::finishAll(bool catalogBuilt)
{
    if (!isParagraphBuilderCreated) {
        return;
    }
    readService->setParseFinish(true);
    // Only the page numbers appear: the page above them stays as painted.
    // Asked for on the UI thread, as every repaint.
    QMetaObject::invokeMethod(this, [this] { update(readService->pageNumberBand()); }, Qt::QueuedConnection);
    if (catalogBuilt) {
        emit makeCatalogList();
    }
}

void ReaderWidget::catalogReady()
{
    // Shown once the first page is painted, not when the whole book is paginated.
    isCatalogInModel = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Before that the first page's paint shows the list.
            if (isPagePainted) showCatalogEarly();
        },
        Qt::QueuedConnection);
}

void ReaderWidget::updateReaderContent()
{
    turnOnReaderUI();
    takeFocusFromSearch(false);
    // A spread's right page withheld when the page was prepared may be
    // readable by now (the next content file often is, a few milliseconds
    // after the page): it goes into the first paint, not after the parse.
    readService->completeSpread();
    // Selected before the list is painted with the page: selecting after
    // that frame expands the entry's parent and paints the whole list again.
    selectShownCatalog();
    isNeedUpdateContent = true;
    update();
    isContentReady = true;
    // The window's first paint has the page.
    releaseFrames();
    emit pageReady();
}

void ReaderWidget::toFirstPage()
{
    if (!readService) {
        return;
    }
    // The page that holds the book's start: after a re-layout from inside
    // the first content file that page lies below page 0.
    if (isLayoutUnderWay()) {
        pendingJump = [this] { toFirstPage(); };
    } else if (readService->updatePageByPosition(0)) {
        forgetRememberedPosition();
        isNeedUpdateContent = true;
        update();
    }
}

PageStyle* ReaderWidget::getCurrentPageStyle()
{
    return ThemeService::getPageStyleMap()->value(config->getStyleName(), nullptr);
}

void ReaderWidget::setReaderFocus() { dialog->setFocus(Qt::OtherFocusReason); }

void ReaderWidget::closePopups()
{
    runClose();
    // Also a dialog whose close type a tap already took.
    if (noteDialog->isShowNoteDialog()) {
        noteDialog->hideNoteDialog();
    }
}

void ReaderWidget::runClose()
{
    if (readService) readService->runClose();
}

void ReaderWidget::addCloseType(CloseType type)
{
    if (readService) readService->addCloseType(type);
}

PageIndexService::PageNum ReaderWidget::getPageNum() { return config->getPageNum(); }

void ReaderWidget::setPageNum(PageIndexService::PageNum pageNum)
{
    if (readService) readService->getPageIndexService()->setPageNum(pageNum);
}

TextStress* ReaderWidget::getTextStress(long long number)
{
    StressService* store = readService ? readService->getStressService() : nullptr;
    return store ? store->getTextStress(number) : nullptr;
}

ReadAreaConfig ReaderWidget::getCurrentReadAreaConfig() { return config->getCurrentReadAreaConfig(); }

QPixmap* ReaderWidget::getImage(QString path)
{
    if (!readService) return nullptr;
    return readService->getBookZipFileService()->getImage(path.toStdString());
}

void ReaderWidget::setUserSelectedCatalog(bool selected)
{
    if (!readService) return;
    readService->setUserSelectedCatalog(selected);
    // The list follows the shown page again: its entry is selected now, not
    // by painting the whole page again.
    if (!selected && isContentReady) selectShownCatalog();
}

void ReaderWidget::saveStress(Stress* stress)
{
    if (!stress) return;
    TextStress* held = getTextStress(stress->getNumber());
    if (held && held->getStress() != stress && held->getStress()->stressType == StressPositionMark) {
        // The window's own place of a re-layout gives way to the reader's mark.
        readService->getStressService()->deleteStressFromMemory(held->getStress());
        held = nullptr;
    }
    if (held && held->getStress() != stress &&
        (held->getStress()->stressType == StressBookmark) != (stress->stressType == StressBookmark)) {
        // One start keeps one mark, as the table and the note server key marks
        // by their start: a bookmark never takes a highlight's or a note's
        // place, nor they a bookmark's. The new record goes, and the reader
        // hears of it.
        tellRefused(*stress);
        const bool ownedByCurrent = currentStress.get() == stress && currentStress.isFresh();
        if (currentStress.get() == stress) {
            currentStress.clear();
        }
        if (!ownedByCurrent) {
            delete stress;
        }
        return;
    }
    if (held && held->getStress() != stress) {
        // A new record for a held start of its kind changes the held mark; the new one goes.
        Stress* kept = held->getStress();
        const qint64 id = kept->stressId;
        *kept = *stress;
        kept->stressId = id;
        currentStress.stored(stress);
        if (currentStress.get() == stress) {
            currentStress.set(kept, false);
        }
        delete stress;
        stress = kept;
    }
    currentStress.stored(stress);
    if (stressUIService) {
        stressUIService->saveStress(stress);
    } else if (!held) {
        delete stress;
    }
}

void ReaderWidget::tellRefused(const Stress& refused)
{
    if (refused.stressType == StressBookmark) {
        showHint(QStringLiteral("本页第一行已有标记, 不能在同一开始位置添加书签 !!"));
        return;
    }
    // The menu and the bookmark click refuse before anything is chosen or
    // typed; what comes here met a bookmark that the note server brought
    // meanwhile, and what the reader wrote waits on the clipboard.
    if (refused.commentcontent.empty()) {
        showHint(QStringLiteral("此处已有书签, 标记未能保存, 请先删除书签 !!"));
        return;
    }
    QGuiApplication::clipboard()->setText(QString::fromStdString(refused.commentcontent));
    showHint(QStringLiteral("此处已有书签, 标记未能保存, 其文字已复制到剪贴板 !!"));
}

void ReaderWidget::deleteStress(long long number)
{
    // A dialog or a menu still open over the mark must not bring it back.
    if (currentStress.get() && currentStress.get()->getNumber() == number) {
        currentStress.clear();
    }
    if (stressUIService) stressUIService->deleteStress(number);
}

bool ReaderWidget::isShowSelectMenu() { return selectMenu->isShowSelectMenu(); }

void ReaderWidget::showSelectMenu(Stress* stress, bool showOpen, QPoint point)
{
    selectMenu->showSelectMenu(stress, showOpen, point);
}

void ReaderWidget::hideSelectMenu() { selectMenu->hideSelectMenu(); }

void ReaderWidget::closeSelectMenu() { selectMenu->closeSelectMenu(); }

void ReaderWidget::showImageSelectMenu(ElementArea* image, Stress* stress, QPoint point)
{
    imageMenu->showImageSelectMenu(image, stress, point);
}

void ReaderWidget::hideImageSelectMenu()
{
    imageMenu->hideImageSelectMenu();
    setReaderFocus();
}

bool ReaderWidget::isShowNoteDialog() { return noteDialog->isShowNoteDialog(); }

void ReaderWidget::hideNoteDialog() { noteDialog->hideNoteDialog(); }

void ReaderWidget::showNoteDialog(Stress* stress, int mode) { noteDialog->showNoteDialog(stress, mode); }

void ReaderWidget::showHint(const QString& text) { hint->showHint(text); }

QString ReaderWidget::selectionColor()
{
    PageStyle* style = getCurrentPageStyle();
    return style && !style->highlightColors.empty() ? style->highlightColors.front() : QStringLiteral("#000000");
}

void ReaderWidget::setReaderCursor(Qt::CursorShape shape) { setCursor(shape); }

void ReaderWidget::repaint() { update(); }

void ReaderWidget::reMakePageAndPaint()
{
    isNeedUpdateContent = true;
    update();
    turnsPaused->start();
}
