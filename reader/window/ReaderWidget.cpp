/*
 * Runs one reading window: it wires the signals of the dialog and the splitter, opens a book and
 * brings the parsed pages to the screen. The openBook with arguments stores what it is given; the
 * one without builds the ReaderService and queues a parse job on a one-thread pool. finishPart
 * queues the preparation of a page on a second one-thread pool, and pagePrepared carries control
 * back to the UI thread, where updateReaderContent turns the window on. Closing cancels the parse
 * and drains both pools before the model is cleared.
 */
#include "reader/window/ReaderWidget.h"

#include "reader/window/BookMarkUIService.h"
#include "reader/window/BookNoteUIService.h"
#include "reader/window/CatalogUIService.h"
#include "reader/window/HelpPanelService.h"
#include "reader/window/ReaderCommonFrame.h"
#include "reader/window/ReaderParseThread.h"
#include "reader/window/SeachPanelService.h"
#include "reader/window/TypeFaceLoaderThread.h"
#include "reader/window/TypeFacePanelService.h"
#include "reader/window/UpdateReaderThread.h"
#include "reader/window/WordSettingUIService.h"

#include "app/foundation/record/User.h"
#include "app/foundation/theme/ThemeService.h"
#include "app/foundation/widget/Splitter.h"
#include "app/foundation/window/Dialog.h"
#include "app/foundation/window/HintService.h"
#include "core/foundation/model/Book.h"
#include "core/foundation/model/PageIndexHandle.h"
#include "core/foundation/model/Position.h"
#include "hub/MainWindowHandler.h"
#include "reader/engine/api/AbstractReadService.h"
#include "reader/engine/api/SDKParaInfo.h"
#include "reader/engine/api/Stress.h"
#include "reader/engine/api/StressService.h"
#include "reader/engine/config/ConfigCoreService.h"
#include "reader/engine/layout/Page.h"
#include "reader/engine/parse/QTBookZipFileService.h"
#include "reader/engine/open/ReaderService.h"
#include "reader/engine/stress/TextSelection.h"
#include "reader/engine/stress/TextStress.h"

#include <QCloseEvent>
#include <QLabel>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QThread>
#include <QThreadPool>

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
      parsePool(std::make_unique<QThreadPool>()),
      workPool(std::make_unique<QThreadPool>())
{
    setAttribute(Qt::WA_AcceptTouchEvents);
    // One thread per pool makes the jobs of a pool run one after another. A parse and a page
    // preparation can still overlap, as they sit in different pools.
    parsePool->setMaxThreadCount(1);
    workPool->setMaxThreadCount(1);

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
    connect(this, &ReaderWidget::updateAllReaderContent, this, &ReaderWidget::finishAllDataUpdateReaderContent);
    // Queued because pagePrepared is emitted from a job on workPool, while the slot touches
    // widgets and has to run on the window's own thread.
    connect(this, &ReaderWidget::pagePrepared, this, &ReaderWidget::updateReaderContent, Qt::QueuedConnection);

    hint = new HintService(dialog, this);
    setEnabled(true);
    setMouseTracking(true);
    // The constructor parameter of the same name was moved from in the initializer list and is
    // empty by now, so the member must be reached through this.
    this->config->setDefaultFontName(fontName);
    // With a style name that the theme map does not know, the window is left without title and
    // panels.
    if (getCurrentPageStyle()) {
        makeTitle();
        initPanels();
    }
}

ReaderWidget::~ReaderWidget()
{
    // No job of the window may outlive it: the pools drain before the reading
    // objects go, and the settings they read go last.
    parsePool->waitForDone();
    workPool->waitForDone();
    closePanels();
    readerService.reset();
    parsePool.reset();
    workPool.reset();
    if (!readService) {
        // Never opened: the book and the parameters were never handed over.
        delete book;
        delete parameters;
    }
}

// Starts nothing by itself; openBook() without arguments must follow. Until that call has set
// readService, the destructor deletes book and parameters, so the caller gives up both here.
void ReaderWidget::openBook(Book* book, QString cacheFolder, User* user, SDKParaInfo* parameters,
                            UserFontFiles* fonts)
{
    fontFiles = fonts;
    this->book = book;
    this->cacheFolder = cacheFolder;
    this->user = user;
    this->parameters = parameters;
}

// Returns without creating a service when the page style is unknown or no book was stored. The
// area size enters the config before the ReaderService and the parse job receive that config, and
// stored marks are loaded before the parse starts.
void ReaderWidget::openBook()
{
    PageStyle* style = getCurrentPageStyle();
    if (!style || !book) {
        return;
    }
    updateTheme();
    isContentReady = false;
    isNeedUpdateContent = false;

    const PageIndexService::PageNum pageNum = config->getPageNum();
    // A single page takes the full width; otherwise each page gets half of what two margins leave.
    // A width of 1000 with a margin of 20 gives (1000 - 40) / 2 = 480.
    const int areaWidth = pageNum == PageIndexService::SinglePage ? width() : (width() - 2 * margin) / 2;
    config->setReaderAreaSize(QSize(areaWidth, height()));

    QString templatePath = hub ? hub->getXhtmlTemplateFile() : QString();
    QDir().mkpath(cacheFolder);
    const QFileInfo bookFile(QString::fromStdString(book->path));
    // Either sign is enough: a file ending in .TXT counts as a text book whatever its recorded
    // type.
    if (book->bookType == Book::TxtType || bookFile.suffix().compare("txt", Qt::CaseInsensitive) == 0) {
        // The conversion writes the chapters into a folder named after the
        // book file; a name that would leave the cache folder gets none, and
        // the parse then reports its failure.
        const QString name = bookFile.completeBaseName();
        const QString root = QDir::cleanPath(cacheFolder);
        const QString folder = QDir::cleanPath(root + "/" + name);
        // The folder's parent must be the cache folder itself. With the root /c, the name "novel"
        // gives /c/novel, whose parent is /c, and the folder is made; the name ".." is cleaned to
        // / and fails the test.
        if (!name.isEmpty() && QFileInfo(folder).path() == root) {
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

    if (!isGuest()) {
        readService->getStressService()->loadStress(QString::fromStdString(book->bookId), getUserId());
    }

    long long start = hub ? hub->getReaderPosition(QString::fromStdString(book->bookId).toLongLong()) : 0;
    // A position of 0 counts as none, so the reading history is asked next; without a hub it is
    // the only source.
    if (start == 0) {
        start = readerService->loadReadHistory();
    }
    isFirstShow = true;
    // windowsClose falls back on this value, so a negative start is raised to 0 here, while the
    // parse receives it unchanged.
    openedPosition = qMax(0LL, start);
    startParse(true, start);
    loadTypeFace();
}

void ReaderWidget::startParse(bool firstOpen, long long position)
{
    auto* job = new ReaderParseThread(book, firstOpen, position, config.get(), readerService.get());
    job->setAutoDelete(true);
    // The signal comes from a pool thread, hence the queued connection; qOverload picks the text
    // version of the two showMessage methods.
    connect(job, &ReaderParseThread::showMessage, this, qOverload<QString>(&ReaderWidget::showMessage),
            Qt::QueuedConnection);
    // From here on the pool owns the job and deletes it after its run, so the pointer must not be
    // used again.
    parsePool->start(job);
}

// An empty id counts as a guest too, which covers the time before parameters are set, when
// getUserId returns an empty string.
bool ReaderWidget::isGuest()
{
    const QString id = getUserId();
    return id.isEmpty() || id == User::NoneLoginUserId;
}

QString ReaderWidget::getUserId() { return parameters ? parameters->getUserId() : QString(); }

// Stops the parse first, then stores the window size. Without a hub or a book there is no place to
// keep a position, and it ends there.
void ReaderWidget::windowsClose(QCloseEvent* event)
{
    if (readerService) {
        readerService->cancelOpenBook();
        handleBookParseWork();
    }
    config->setReaderWindowSize(dialog->size());
    if (!hub || !book) {
        return;
    }
    const long long bookId = QString::fromStdString(book->bookId).toLongLong();
    if (readService) {
        // A window closed before its first page keeps the place it opened at.
        long long position = openedPosition;
        {
            // The inner scope releases the mutex before the hub is called, so the position is not
            // saved with the reading lock held.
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

// Blocks the caller until the background work of the window has ended. Both windowsClose and
// readerDialogFinished call it, so it can run more than once for one window.
void ReaderWidget::handleBookParseWork()
{
    if (!readerService) {
        return;
    }
    closePanels();
    readerService->setClose(true);
    readerService->cancelOpenBook();
    // A parse job that was started sets the flag when it returns; waiting for
    // it is what keeps the model alive while the parse reads it.
    while (parsePool->activeThreadCount() > 0 && !readerService->isParseReturned()) {
        // The cancel is repeated every 100 ms until the pool is idle or the parse reports its
        // return; waitForDone then covers what is left of the job.
        readerService->cancelOpenBook();
        QThread::msleep(100);
    }
    parsePool->waitForDone();
    workPool->waitForDone();
    // Clearing must come after both waits, because jobs of either pool work on the reading
    // service.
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

// Runs for each prepared page, but the part under isFirstShow runs once per openBook(), which sets
// the flag that the last line clears.
void ReaderWidget::turnOnReaderUI()
{
    updateWindowTitle();
    isNeedUpdateContent = true;
    update();
    splitter->setHandlerEnabled();
    if (isFirstShow) {
        makeNote();
        makeBookMarkList();
        listsBuilt = true;
        if (!config->getLeftPanelStauts()) {
            leftWidgetHideAnimation();
            switchDNBStyle(QStringLiteral("dir"), true);
        } else if (!isAnimating) {
            // A size the area took while the first page was being made.
            const ReadAreaConfig area = config->getCurrentReadAreaConfig();
            const int pages = getPageNum() == PageIndexService::DoublePage ? 2 : 1;
            // The width tolerance includes the two margins that openBook() took off for double
            // pages. With two pages of 480 and a margin of 20 the limit is 10 + 40 = 50: a window
            // 1000 wide differs by 40 and stays, one 1010 wide differs by 50 and is laid out
            // again.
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

// The job takes over the handle, so the caller must not use or delete it afterwards.
void ReaderWidget::finishPart(PageIndexHandle* handle)
{
    // exchange sets the flag and returns its old value in one step, so overlapping calls cannot
    // both create the builder.
    if (!isParagraphBuilderCreated.exchange(true)) {
        readService->createParagraphBuilder();
    }
    // The window's own queued connection, made on the UI thread, carries the
    // news: nothing made on this thread is read there.
    auto* job = new UpdateReaderThread(handle, readService, readerService.get(), [this] { emit pagePrepared(); });
    job->setAutoDelete(true);
    workPool->start(job);
}

void ReaderWidget::finishAll(bool catalogBuilt)
{
    // The flag is set by finishPart, so an end of parsing that no part preceded changes nothing
    // here.
    if (!isParagraphBuilderCreated) {
        return;
    }
    readService->setParseFinish(true);
    update();
    if (catalogBuilt) {
        emit makeCatalogList();
    }
}

void ReaderWidget::updateReaderContent()
{
    turnOnReaderUI();
    isNeedUpdateContent = true;
    update();
    isContentReady = true;
    // Emitted last, so that a directly connected listener already finds isContentReady set.
    emit pageReady();
}

// Refreshes title and page like updateReaderContent, but neither builds the lists nor emits
// pageReady.
void ReaderWidget::finishAllDataUpdateReaderContent()
{
    updateWindowTitle();
    isNeedUpdateContent = true;
    update();
    isContentReady = true;
}

void ReaderWidget::toFirstPage()
{
    if (!readService) {
        return;
    }
    {
        // The index move and the page made from it share one lock, so a page job on workPool
        // cannot run between them.
        QMutexLocker locker(readerService->getMutex());
        readService->setUserSelectedCatalog(false);
        PageIndexHandle first{0, 0};
        readService->handleNextPageIndex(&first);
        readService->preparePage();
    }
    isNeedUpdateContent = true;
    update();
}

// Null when the config names a style that is not in the map; callers have to test for it.
PageStyle* ReaderWidget::getCurrentPageStyle()
{
    return ThemeService::getPageStyleMap()->value(config->getStyleName(), nullptr);
}

void ReaderWidget::setReaderFocus() { dialog->setFocus(Qt::OtherFocusReason); }

void ReaderWidget::runClose()
{
    if (readService) readService->runClose();
}

void ReaderWidget::addCloseType(CloseType type)
{
    if (readService) readService->addCloseType(type);
}

PageIndexService::PageNum ReaderWidget::getPageNum() { return config->getPageNum(); }

// Changes the running page index service, not the config value that getPageNum returns.
void ReaderWidget::setPageNum(PageIndexService::PageNum pageNum)
{
    if (readService) readService->getPageIndexService()->setPageNum(pageNum);
}

TextStress* ReaderWidget::getTextStress(long long number)
{
    return readService ? readService->getStressService()->getTextStress(number) : nullptr;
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
    update();
}

// Takes over the record. Before the book is open there is no store to hand it to, so it is
// deleted.
void ReaderWidget::saveStress(Stress* stress)
{
    if (!readService) {
        delete stress;
        return;
    }
    StressService* store = readService->getStressService();
    // A record the store already holds was changed in place (a list's edit):
    // only its row is written, to be pushed again.
    TextStress* held = store->getTextStress(stress->getNumber());
    // Comparing pointers tells an edit from a replacement: a different record with the same number
    // goes through the full save below.
    if (held && held->getStress() == stress) {
        stress->upload = 0;
        store->updateStressToLocal(stress);
        return;
    }
    std::unique_ptr<Stress> owned(stress);
    // The table is written while owned still holds the record; the move on the next line gives it
    // away.
    store->saveStressToLocal(owned.get());
    store->addStressToMemory(std::move(owned));
}

void ReaderWidget::deleteStress(long long number)
{
    TextStress* mark = getTextStress(number);
    if (!mark) return;
    Stress* stress = mark->getStress();
    stress->deleted = 1;
    stress->upload = 0;
    StressService* store = readService->getStressService();
    // The row is written while the record is still held in memory; neither mark nor stress is
    // touched after its removal.
    store->updateStressToLocal(stress);
    store->deleteStressFromMemory(stress);
}

QString ReaderWidget::selectionColor()
{
    PageStyle* style = getCurrentPageStyle();
    // Black stands in when there is no style or its colour list is empty, as front() on an empty
    // list is undefined.
    return style && !style->highlightColors.empty() ? style->highlightColors.front() : QStringLiteral("#000000");
}

void ReaderWidget::setReaderCursor(Qt::CursorShape shape) { setCursor(shape); }

// Hides QWidget::repaint: this one schedules a paint that Qt may merge with others, instead of
// painting at once.
void ReaderWidget::repaint() { update(); }

void ReaderWidget::reMakePageAndPaint()
{
    isNeedUpdateContent = true;
    update();
}
