#include "shell/main/LumenaryMainUIService.h"

#include "account/config/UserConfigService.h"
#include "account/session/UserDataService.h"
#include "account/ui/UserMainUIService.h"
#include "app/foundation/record/User.h"
#include "app/foundation/system/SystemService.h"
#include "app/foundation/window/WindowCommonService.h"
#include "app/foundation/window/WindowService.h"
#include "app/foundation/window/WindowSurface.h"
#include "hub/AppService.h"
#include "library/job/BookRecentReadService.h"
#include "library/request/FileEntityService.h"
#include "shell/left/LeftPanel.h"
#include "shell/main/AppCommonUIService.h"
#include "shell/main/FunctionIntroduction.h"
#include "shell/main/ResourceService.h"
#include "shell/main/SynUserDataService.h"
#include "shell/shelf/ShelfPanel.h"
#include "shell/title/TitlePanel.h"
#include "shell/upgrade/VersionService.h"

#include <QDebug>
#include <QDialog>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QMouseEvent>
#include <QSplitter>
#include <QWidget>

#include <utility>

LumenaryMainUIService::LumenaryMainUIService(AppService* app, QWidget* mainWindow, QWidget* centralWidget,
                                             QObject* parent, MainPanels panels)
    : MainWindowHandler(parent), app(app), mainWindow(mainWindow), centralWidget(centralWidget),
      panelMakers(std::move(panels)),
      // Ready before the panels are made: they may ask for the user.
      userData(std::make_unique<UserDataService>(app->getQThreadPool(), app->getUserConfigService())) {}

// The panels' widgets belong to the main window; the services go here.
LumenaryMainUIService::~LumenaryMainUIService() {
    delete syn;
    delete common;
    delete account;
    delete version;
}

void LumenaryMainUIService::init() {
    introductionDrawing = FunctionIntroduction::drawAhead(app->getFontName(), SystemService::getOSName());
    version = new VersionService(app);
    title = panelMakers.title(TitleHeight, app, this);
    left = panelMakers.left(app, this);
    shelf = panelMakers.shelf(app, this);
    title->setOpenBookIds([this] { return shelf->openedReaderIds(); });
    initWidgetAttribute();
    initMainUI();
    // Sized, after the panels: making the native window waits for the X
    // server's answers, which come only once the server has copied the
    // splash's first paint (its first read of new drawing memory, 4-14 ms),
    // over by now. Its store is made ready until the window is first shown.
    new WindowSurface(mainWindow);
    account = new UserMainUIService(app, this);
    common = new AppCommonUIService(app->getFontName(), mainWindow);
    syn = new SynUserDataService(app, this, this);
}

void LumenaryMainUIService::initWidgetAttribute() {
    mainWindow->setAcceptDrops(true);
    WindowService::setDialogCenterAndSize(mainWindow, QSize(900, 600), nullptr);
    if (SystemService::getOSName() == SystemService::Windows) {
        shadowMargin = 5;
        mainWindow->setWindowFlags(mainWindow->windowFlags() | Qt::FramelessWindowHint);
        windowCommon = new WindowCommonService(mainWindow, TitleHeight, 5, false, true, QSize(-1, -1));
        windowCommon->setParent(this);
        mainWindow->installEventFilter(windowCommon);
        mainWindow->setAttribute(Qt::WA_TranslucentBackground);
        WindowService::dropShadowWindow(10, QColor(QStringLiteral("#616161")), centralWidget);
    } else {
        mainWindow->setWindowTitle(QString());
        shadowMargin = 0;
    }
}

void LumenaryMainUIService::initMainUI() {
    outerLayout = new QGridLayout(centralWidget);
    outerLayout->setContentsMargins(shadowMargin, shadowMargin, shadowMargin, shadowMargin);
    outerLayout->setSpacing(0);
    mainFrame = new QWidget();
    // Styled before the panels go in: a sheet set on a widget that holds a
    // tree restyles the whole tree, one set on an empty widget styles each
    // child once as it arrives.
    mainFrame->setStyleSheet(frameSheet());
    outerLayout->addWidget(mainFrame);
    mainFrame->installEventFilter(this);
    innerLayout = new QGridLayout(mainFrame);
    innerLayout->setContentsMargins(0, 0, 0, 0);
    innerLayout->setSpacing(0);

    // Each panel in the splitter is styled as soon as it is built: a widget
    // not yet polished takes a new sheet for nothing, a polished one restyles
    // its tree, and the splitter sizes (and so polishes) its children whenever
    // one is added. The title bar, outside it, is styled last: its logo is
    // drawn on another thread meanwhile.
    titleWidget = title->initTitleWidget(mainFrame);
    splitter = new QSplitter(Qt::Horizontal, mainFrame);
    splitter->setHandleWidth(1);
    splitter->setStyleSheet(splitterSheet());
    innerLayout->addWidget(titleWidget, 0, 0, Qt::AlignTop);
    innerLayout->addWidget(splitter, 1, 0, Qt::AlignTop);
    leftWidget = left->initLeftWidget(splitter);
    left->updateTheme();
    shelfWidget = shelf->initFileShelfWidget(splitter);
    shelf->updateTheme();
    title->updateTheme();
    functionWidget = new QWidget(splitter);
    splitter->addWidget(leftWidget);
    splitter->addWidget(shelfWidget);
    splitter->addWidget(functionWidget);
    for (QWidget* watched : {titleWidget, leftWidget, shelfWidget, functionWidget}) watched->installEventFilter(this);

    makeFunctionWindowSize(true);
    functionWidget->setFixedWidth(FunctionIntroduction::width(SystemService::getOSName()));
    functionWidget->hide();
}

void LumenaryMainUIService::makeFunctionWindowSize(bool initial) {
    const QSize size = getMainWindowSize();
    const int w = size.width();
    const int content = size.height() - TitleHeight;
    splitter->setFixedHeight(content);
    splitter->setFixedWidth(w);
    leftWidget->setFixedHeight(content);
    leftWidget->setMinimumWidth(150);
    leftWidget->setMaximumWidth(350);
    if (initial) leftWidget->resize(50, content);
    shelfWidget->setFixedHeight(content);
    shelfWidget->setMinimumWidth(300);
    shelfWidget->setMaximumWidth(w - 150);
    if (initial) shelfWidget->resize(w - 100, content);
}

void LumenaryMainUIService::makeFunctionInstroduce() {
    FunctionIntroduction::fill(functionWidget, app->getFontName(), SystemService::getOSName(),
                               std::move(introductionDrawing));
}

void LumenaryMainUIService::showFunctionIntroduction(bool shown) {
    // Filled when first shown: a signed-in user's start never shows it, and a
    // guest's window paints before it is filled.
    if (shown && !introductionFilled) {
        introductionFilled = true;
        makeFunctionInstroduce();
    }
    functionWidget->setVisible(shown);
}

QString LumenaryMainUIService::frameSheet() {
    return QStringLiteral("QWidget { background:#EEEEF3; border:0px; border-radius:5px; }");
}

QString LumenaryMainUIService::splitterSheet() {
    return QStringLiteral(" QSplitter { background:transparent; } QSplitter::handle { background:#CCCCCC;  border-radius:0px; } ");
}

bool LumenaryMainUIService::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
        if (windowCommon) windowCommon->clear();
        QDialog* popup = account ? account->getSwitchUserDialog() : nullptr;
        if (popup && popup->isVisible() && popup != watched) popup->hide();
        break;
    }
    case QEvent::MouseButtonDblClick:
        if (windowCommon) windowCommon->mouseDoublePressEvent(static_cast<QMouseEvent*>(event));
        break;
    case QEvent::Enter:
        if (windowCommon) windowCommon->clearCursor();
        break;
    default:
        break;
    }
    return false;
}

void LumenaryMainUIService::setting(const QString&) {
    mainWindow->setMinimumSize(1280, 700);
}

bool LumenaryMainUIService::existOpenedFile() { return shelf->existOpenedFile(); }
void LumenaryMainUIService::showMessage(const QString& text) { common->showMessage(text); }
void LumenaryMainUIService::showMessage(QWidget* content) { common->showMessage(content); }
User* LumenaryMainUIService::getUser() { return userData->getUser(); }
bool LumenaryMainUIService::isLogin() { return userData->isLogin(); }

void LumenaryMainUIService::clear() {
    userData->clear();
    left->clear();
    shelf->clear();
}

void LumenaryMainUIService::updateUserStoreInfo() { left->updateUserStoreInfo(); }

void LumenaryMainUIService::showBookShelf() {
    mainWindow->activateWindow();
    mainWindow->raise();
}

void LumenaryMainUIService::exitUser(QPoint at) { account->exitUser(at); }
void LumenaryMainUIService::showLoginDialog() { account->showLoginDialog(); }
void LumenaryMainUIService::showFeedBackDialog() { account->showFeedBackDialog(); }
void LumenaryMainUIService::showRegisterDialog() { account->showRegisterDialog(); }
void LumenaryMainUIService::guestBooksToLoginUser() { shelf->guestBooksToLoginUser(); }
QList<FileEntity*>* LumenaryMainUIService::getRecentBookList() { return userData->getRecentBookList(); }

void LumenaryMainUIService::saveRecentRead(FileEntity* book) {
    userData->saveUserRecentRead(book);
    if (left->recentReadISSelected()) shelf->showUserRecentBookShelf();
}

void LumenaryMainUIService::removeRecentRead(FileEntity* book) { userData->getRecentBookList()->removeOne(book); }
long long LumenaryMainUIService::getReaderPosition(long long bookId) { return userData->getReaderPosition(bookId); }

void LumenaryMainUIService::saveReaderPosition(long long position, long long bookId) {
    userData->saveReaderPosition(position, bookId);
}

void LumenaryMainUIService::setReaderWindows(long long) {}
void LumenaryMainUIService::removeCurrentOpenedReader(long long bookId) {
    shelf->removeCurrentOpenedReader(bookId);
    if (signOutPending && !shelf->existOpenedFile()) {
        signOutPending = false;
        initUserData();
    }
}

void LumenaryMainUIService::saveCurrentOpenedReader(long long bookId, QDialog* dialog) {
    shelf->saveCurrentOpenedReader(bookId, dialog);
}

void LumenaryMainUIService::addFilesCommon(const QStringList& files) { shelf->addFilesCommon(files); }
void LumenaryMainUIService::updateFile(FileEntity* book) { shelf->updateFile(book); }
void LumenaryMainUIService::updateFileAndShelf(FileEntity* book) { shelf->updateFileAndShelf(book); }
void LumenaryMainUIService::updateLocalFile(FileEntity* book) { FileEntityService::updateBook(book); }
void LumenaryMainUIService::addMindFile(FileEntity* mindMap) { shelf->addMindFile(mindMap); }

void LumenaryMainUIService::addMindFile(FileEntity* mindMap, const char* slot, QObject* receiver) {
    shelf->addMindFile(mindMap, slot, receiver);
}

void LumenaryMainUIService::uploadFile(FileEntity* book) { shelf->uploadFile(book); }
bool LumenaryMainUIService::getDefautCategoryId() { return left->getDefautCategoryId() != 0; }
bool LumenaryMainUIService::recentReadISSelected() { return left->recentReadISSelected(); }
bool LumenaryMainUIService::defaultCategoryISSelected() { return left->defaultCategoryISSelected(); }
int LumenaryMainUIService::getCurrentCategoryId() { return left->getCurrentCategoryId(); }
void LumenaryMainUIService::showUserFileShelf() { shelf->showUserFileShelf(); }
void LumenaryMainUIService::showUserFileShelf(int categoryId) { shelf->showUserFileShelf(categoryId); }

void LumenaryMainUIService::showUserRecentBookShelf() {
    shelf->showUserRecentBookShelf();
    left->setRecentReadSelected(true);
}

void LumenaryMainUIService::showDefaultCategoryBooks() {
    shelf->showDefaultCategoryBooks();
    left->setDefaultCategorySelected(true);
}

void LumenaryMainUIService::setRightWidgetVisible(bool) { showFunctionIntroduction(functionWidget->isHidden()); }
QWidget* LumenaryMainUIService::getMainWindow() { return mainWindow; }

QSize LumenaryMainUIService::getMainWindowSize() {
    return QSize(mainWindow->width() - 2 * shadowMargin, mainWindow->height() - 2 * shadowMargin);
}

int LumenaryMainUIService::getTitleHeight() { return TitleHeight; }
QString LumenaryMainUIService::getFontName() { return app->getFontName(); }
QString LumenaryMainUIService::getXhtmlTemplateFile() { return app->getResourceService()->getXhtmlTemplete(); }
QString LumenaryMainUIService::getDataPath() { return app->getDataPath(); }
void LumenaryMainUIService::startLoading() { common->startLoading(); }
void LumenaryMainUIService::stopLoading() { common->stopLoading(); }
void LumenaryMainUIService::changeEvent(QEvent*) {}
void LumenaryMainUIService::resizeEvent(QResizeEvent*) { makeFunctionWindowSize(false); }

// ---- user data and the sync chain ----

void LumenaryMainUIService::initUserData() {
    // The upgrade check reads the settings on this thread: at the first load,
    // once the start-up job is over, not during the build, where it would
    // wait for the job's commits beside it.
    if (!upgradeChecked) {
        upgradeChecked = true;
        version->upGrade();
    }
    userData->initUserData(this, SLOT(initUserDataFinish()));
}

void LumenaryMainUIService::initUserDataFinish() {
    User* user = getUser();
    if (app->getUserConfigService()->getUserExitStatus() || user->userId == User::NoneLoginUserId) {
        clear();
        user->userId = User::NoneLoginUserId;
        title->toUnLogin();
        left->toUnLoginUI();
        shelf->toUnLoginUI();
        showFunctionIntroduction(true);
        shelf->clearBookShelf(true);
        shelf->showGuestFiles();
        guestHandOverPending = false;
        emit userShown();
        return;
    }
    left->toLoginUI();
    shelf->toLoginUI();
    showFunctionIntroduction(false);
    userData->loadRecentRead();
    if (!userData->getRecentBookList()->isEmpty()) {
        shelf->showUserRecentBookShelf();
        left->setRecentReadSelected(true);
    } else {
        shelf->showDefaultCategoryBooks();
    }
    guestHandOverPending = true;
    startSync(false);
    shelf->clearFileSeachLineEditFocus();
    emit userShown();
}

// Asked for by the user: the chain shows the loading indicator until it ends.
void LumenaryMainUIService::syncData() { startSync(true); }

void LumenaryMainUIService::startSync(bool showLoading) {
    if (showLoading && !syncLoading) {
        syncLoading = true;
        startLoading();
    }
    // Two chains at once would merge the same replies twice.
    if (syncing) return;
    syncing = true;
    syn->synUserInfo(SLOT(synUserInfoFinish()), SLOT(synUserInfoFail(int, QString)));
    syn->synCategoryData(SLOT(synCategoryFinish()), SLOT(synDataFail(int, QString)));
}

void LumenaryMainUIService::endSync() {
    syncing = false;
    // Only the indicator the chain started: another one belongs to its own job.
    if (!syncLoading) return;
    syncLoading = false;
    stopLoading();
}

void LumenaryMainUIService::synUserInfoFinish() {
    updateUserStoreInfo();
    left->updateUserMember();
    if (!getUser()->noticeText.isEmpty()) title->showMessage();
}

void LumenaryMainUIService::synUserInfoFail(int code, QString message) {
    qDebug().noquote() << " synUserInfoFail : " + message;
    if (code == 905) synDataFail(code, message);
}

void LumenaryMainUIService::synCategoryFinish() {
    left->clearCategoryUI();
    left->initCategoryUI();
    syn->synFileData(SLOT(synFileDataFinish()), SLOT(synDataFailMessage(QString)));
}

void LumenaryMainUIService::synFileDataFinish() {
    shelf->showUserFileShelf();
    // A sync is the next chance for the maps whose add or upload failed.
    shelf->sendUnsentMaps();
    // After the merge, so guest books the server already has are not added again.
    if (guestHandOverPending) {
        guestHandOverPending = false;
        guestBooksToLoginUser();
    }
    syn->synRecentBook(SLOT(synRecentFileFinish(QList<FileEntity*>*)), SLOT(synDataFailMessage(QString)));
}

void LumenaryMainUIService::synRecentFileFinish(QList<FileEntity*>* books) {
    QList<FileEntity*>* recent = userData->getRecentBookList();
    if (!books->isEmpty()) {
        *recent = *books;
        BookRecentReadService(getUser()->userToken, app->getUserConfigService()).saveRecentRead(recent);
    }
    delete books;
    if (!recent->isEmpty() && left->recentReadISSelected()) shelf->showUserRecentBookShelf();
    syn->synReadPosition(SLOT(synReadPositionFinish(QMap<long long, long long>*)), SLOT(synDataFail(int, QString)));
}

void LumenaryMainUIService::synReadPositionFinish(QMap<long long, long long>* positions) {
    QMap<long long, long long>* local = userData->getReadPositionMap();
    for (auto it = positions->constBegin(); it != positions->constEnd(); ++it) local->insert(it.key(), it.value());
    delete positions;
    endSync();
}

void LumenaryMainUIService::synDataFail(int code, QString message) {
    endSync();
    qDebug().noquote() << " synDataFail : " + message;
    if (code == 905) {
        UserConfigService* settings = app->getUserConfigService();
        // User info and categories ask at once: the second 905 finds the user signed out.
        if (settings->getUserExitStatus()) return;
        settings->saveUserExitStatus(true);
        // The open reading and map windows work on the user's books, which the
        // guest's shelf frees: it waits until the last of them has closed.
        if (shelf->existOpenedFile())
            signOutPending = true;
        else
            initUserData();
    }
    showMessage(message);
}

void LumenaryMainUIService::synDataFailMessage(QString message) {
    synDataFail(-1, message);
}
