#pragma once

#include "hub/MainWindowHandler.h"
#include "shell/main/IntroductionLines.h"
#include "shell/main/MainPanels.h"

#include <QMap>

#include <future>
#include <memory>

class AppCommonUIService;
class AppService;
class LeftPanel;
class QGridLayout;
class QSplitter;
class ShelfPanel;
class SynUserDataService;
class TitlePanel;
class UserDataService;
class UserMainUIService;
class VersionService;
class WindowCommonService;

// The main window's hub: builds the window's content (title bar, and in a
// splitter the left panel, the shelf and the function-introduction panel),
// owns the main window's services and forwards every MainWindowHandler
// operation to the panel or service that owns the matter. It decides itself
// only the geometry, the layout, the introduction panel and the sync chain
// (user info beside categories, then books, recent reads and positions; one
// chain at a time). Made once by the main window; UI thread only.
class LumenaryMainUIService : public MainWindowHandler {
    Q_OBJECT
public:
    static constexpr int TitleHeight = 50;

    LumenaryMainUIService(AppService* app, QWidget* mainWindow, QWidget* centralWidget, QObject* parent = nullptr,
                          MainPanels panels = MainPanels::real());
    ~LumenaryMainUIService() override;

    void init() override;
    bool existOpenedFile() override;
    void showMessage(const QString& text) override;
    void showMessage(QWidget* content) override;
    void syncData() override;
    User* getUser() override;
    bool isLogin() override;
    void clear() override;
    void initUserData() override;
    void updateUserStoreInfo() override;
    void showBookShelf() override;
    void exitUser(QPoint at) override;
    void showLoginDialog() override;
    void showFeedBackDialog() override;
    void showRegisterDialog() override;
    void guestBooksToLoginUser() override;
    QList<FileEntity*>* getRecentBookList() override;
    void saveRecentRead(FileEntity* book) override;
    void removeRecentRead(FileEntity* book) override;
    long long getReaderPosition(long long bookId) override;
    void saveReaderPosition(long long position, long long bookId) override;
    void setReaderWindows(long long bookId) override;
    void removeCurrentOpenedReader(long long bookId) override;
    void saveCurrentOpenedReader(long long bookId, QDialog* dialog) override;
    void addFilesCommon(const QStringList& files) override;
    void updateFile(FileEntity* book) override;
    void updateFileAndShelf(FileEntity* book) override;
    void updateLocalFile(FileEntity* book) override;
    void addMindFile(FileEntity* mindMap) override;
    void addMindFile(FileEntity* mindMap, const char* slot, QObject* receiver) override;
    void uploadFile(FileEntity* book) override;
    bool getDefautCategoryId() override;
    bool recentReadISSelected() override;
    bool defaultCategoryISSelected() override;
    int getCurrentCategoryId() override;
    void showUserFileShelf() override;
    void showUserFileShelf(int categoryId) override;
    void showUserRecentBookShelf() override;
    void showDefaultCategoryBooks() override;
    void setRightWidgetVisible(bool visible) override;
    QWidget* getMainWindow() override;
    QSize getMainWindowSize() override;
    int getTitleHeight() override;
    QString getFontName() override;
    QString getXhtmlTemplateFile() override;
    QString getDataPath() override;
    void startLoading() override;
    void stopLoading() override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    bool eventFilter(QObject* watched, QEvent* event) override;
    // Sets the main window's minimum size to 1280 × 700.
    void setting(const QString& name);

    // For tests and the main window's own checks.
    QWidget* introductionPanel() const { return functionWidget; }
    QSplitter* splitterWidget() const { return splitter; }
    QWidget* leftWidgetOf() const { return leftWidget; }
    QWidget* shelfWidgetOf() const { return shelfWidget; }
    UserMainUIService* accountService() const { return account; }
    ShelfPanel* shelfPanel() const { return shelf.get(); }
    AppCommonUIService* commonUI() const { return common; }
    bool syncRunning() const { return syncing; }

public slots:
    void initUserDataFinish();
    void synDataFail(int code, QString message);
    // A failure that carries no code: never a sign-out.
    void synDataFailMessage(QString message);
    // User info is a side job: only its 905 is reported.
    void synUserInfoFail(int code, QString message);
    void synUserInfoFinish();
    void synCategoryFinish();
    void synFileDataFinish();
    void synRecentFileFinish(QList<FileEntity*>* books);
    void synReadPositionFinish(QMap<long long, long long>* positions);

private:
    void initWidgetAttribute();
    void initMainUI();
    void makeFunctionWindowSize(bool initial);
    static QString frameSheet();
    static QString splitterSheet();
    // Shows or hides the function introduction, filling it when first shown.
    void showFunctionIntroduction(bool shown);
    void makeFunctionInstroduce();
    // Starts the sync chain unless one runs; with showLoading the loading
    // indicator shows until the chain (this one or the running one) ends.
    void startSync(bool showLoading);
    // The chain ended (finished or failed): a new sync may start.
    void endSync();

    AppService* app;
    QWidget* mainWindow;
    QWidget* centralWidget;
    MainPanels panelMakers;

    std::unique_ptr<UserDataService> userData;
    UserMainUIService* account = nullptr;
    std::unique_ptr<TitlePanel> title;
    std::unique_ptr<LeftPanel> left;
    std::unique_ptr<ShelfPanel> shelf;
    SynUserDataService* syn = nullptr;
    WindowCommonService* windowCommon = nullptr;
    AppCommonUIService* common = nullptr;
    VersionService* version = nullptr;

    QWidget* mainFrame = nullptr;
    QSplitter* splitter = nullptr;
    QWidget* titleWidget = nullptr;
    QWidget* leftWidget = nullptr;
    QWidget* shelfWidget = nullptr;
    QWidget* functionWidget = nullptr;
    bool introductionFilled = false;
    // The introduction's lines, drawn on a thread of their own while the
    // window is built and its user loaded: a guest's first frame shows them.
    std::shared_future<IntroductionLines::Drawing> introductionDrawing;
    QGridLayout* outerLayout = nullptr;
    int shadowMargin = 0;
    QGridLayout* innerLayout = nullptr;

    bool syncing = false;
    // The chain holds one count of the loading indicator.
    bool syncLoading = false;
    // The server signed the user out while windows were open: the guest's
    // shelf follows when the last of them closes.
    bool signOutPending = false;
    // Set when a signed-in user's data loaded: the guest's books move to the
    // user once the book sync has merged the server's list.
    bool guestHandOverPending = false;
    bool upgradeChecked = false;
};
