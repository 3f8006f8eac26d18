#pragma once

#include "reader/engine/api/ReadAreaInterface.h"
#include "reader/window/base/ReaderHandler.h"
#include "reader/window/base/ReaderStyleSheets.h"
#include "reader/window/dialog/CurrentStress.h"

#include "app/foundation/widget/IconButton.h"

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>

class BookMarkUIService;
class BookNoteUIService;
class Button;
class CatalogUIService;
class CommonWidget;
class ConfigCoreService;
class Dialog;
class HelpPanelService;
class HintService;
class IdleFrameSync;
class ImageSelectMenuUIService;
class MainWindowHandler;
class NoteDialogUIService;
class QCloseEvent;
class QKeyEvent;
class QLabel;
class QThreadPool;
class WindowSurface;
class ReaderCommonFrame;
class ReaderService;
class SeachPanelService;
class SDKParaInfo;
class SelectMenuUIService;
class Splitter;
class StressUIService;
class TypeFaceLoaderThread;
class TypeFacePanelService;
class User;
class UserFontFiles;
class WindowCommonService;
class WordSettingUIService;

// The content of one reading dialog: the area on which the pages of one open
// book are painted, the engine's callbacks, and the owner of the book's
// reading objects, its two one-thread pools and its reading settings. The book
// opens before the dialog is shown (else on the first resize); closing the
// dialog ends the parse, hands the reading position to the hub and removes
// the window, which deletes it.
class ReaderWidget : public QWidget, public ReadAreaInterface, public ReaderHandler {
    Q_OBJECT
public:
    // A pause in the turns this long lets the pictures of the pages passed
    // go and gives the freed memory back.
    static constexpr int TurnsPausedMs = 1500;

    // The reading settings pass to the window; they outlive both pools.
    ReaderWidget(QWidget* content, Splitter* splitter, Dialog* dialog, ReaderCommonFrame* leftFrame, QWidget* title,
                 int margin, QString fontName, std::unique_ptr<ConfigCoreService> config, MainWindowHandler* hub);
    ~ReaderWidget() override;

    // Keeps the book to open and styles the window for it, before its
    // layouts first size its parts; book and parameters pass to the window.
    // fonts, when given, lists the user's font files and outlives the window.
    void openBook(Book* book, QString cacheFolder, User* user, SDKParaInfo* parameters,
                  UserFontFiles* fonts = nullptr);
    // Opens the stored book in the widget's present size; once. The shelf's
    // builder calls it before the window is shown, so the parse runs while
    // the window system makes and maps the window; otherwise the first resize
    // does.
    void openBook();
    // Until its first page is ready, or FramesHeldMs have passed, the window
    // paints nothing, so that its first frame is the page: a frame without
    // it would go first, and the page's would wait for the window system to
    // have taken that one. Called before the window is shown; the window's
    // surface, if any, is told before the window paints.
    void holdFramesUntilPage(WindowSurface* surface);
    static constexpr int FramesHeldMs = 100;
    void handleBookParseWork();
    void updateWindowTitle();

    // ReadAreaInterface and ReaderHandler.
    void setReaderCursor(Qt::CursorShape shape) override;
    void repaint() override;
    void reMakePageAndPaint() override;
    void finishPart(PageIndexHandle* handle) override;
    void nextPageReady() override;
    void finishAll(bool catalogBuilt) override;
    void catalogReady() override;
    bool isShowSelectMenu() override;
    void showSelectMenu(Stress* stress, bool showOpen, QPoint point) override;
    void hideSelectMenu() override;
    void showImageSelectMenu(ElementArea* image, Stress* stress, QPoint point) override;
    void hideImageSelectMenu() override;
    Stress* getCurrentStress() override { return currentStress.get(); }
    bool isShowNoteDialog() override;
    void hideNoteDialog() override;
    void showNoteDialog(Stress* stress, int mode) override;
    void hideTranslateDialog() override {}
    void hideHotKeysTable() override;
    void hideWordSettingPanel() override;
    void hideTypeFaceSettingPanel() override;
    void hideSeachResultPanel() override;
    PageStyle* getCurrentPageStyle() override;
    void makeCatalogSelectd(Catalog* catalog) override;
    void setReaderFocus() override;
    void runClose() override;
    void addCloseType(CloseType type) override;
    PageIndexService::PageNum getPageNum() override;
    void setPageNum(PageIndexService::PageNum pageNum) override;
    void closeSelectMenu() override;
    void clearSeachResult() override;
    TextStress* getTextStress(long long number) override;
    void entryPageByNumber(long long number) override;
    void entryPageByCatalog(Catalog* catalog) override;
    ConfigCoreService* getConfigCoreService() override { return config.get(); }
    ReadAreaConfig getCurrentReadAreaConfig() override;
    AbstractReadService* getAbstractReadService() override { return readService; }
    QPixmap* getImage(QString path) override;
    QString makeIconStyle(QString prefix, bool hover, PageStyle* style) override;
    QString makeIconPath(QString prefix, bool selected, PageStyle* style) override;
    void startChangeConfig() override;
    void updateTheme() override;
    void setUserSelectedCatalog(bool selected) override;
    void makeNote() override;
    void makeBookMarkList() override;
    Book* getBook() override { return book; }
    QString getUserId() override;
    void saveStress(Stress* stress) override;
    void deleteStress(long long number) override;

    // The marks' coordinator (from the book's opening on) and the pop-ups
    // over marks.
    StressUIService* getStressUIService() const { return stressUIService.get(); }
    SelectMenuUIService* getSelectMenu() const { return selectMenu.get(); }
    NoteDialogUIService* getNoteDialog() const { return noteDialog.get(); }
    ImageSelectMenuUIService* getImageMenu() const { return imageMenu.get(); }
    void showHint(const QString& text);

    // True once a prepared page can be shown; input is ignored before.
    bool contentReady() const { return isContentReady; }
    ReaderService* getReaderService() const { return readerService.get(); }
    // The title bar's parts, for the theme pass and the tests.
    QLabel* titleLabel() const { return title.label; }
    const ReaderStyleSheets& styleSheets() const { return sheets; }

    // Toggles the bookmark of the left (or only) page or the right one.
    void operBookMark(bool left);
    void recordCurrentPosition();
    long long rememberedPosition() const { return currentPosition; }
    // A jump waits for the layout being made.
    bool jumpPending() const { return static_cast<bool>(pendingJump); }

    // The left panel, the pop-up panels and the search (ReaderWidgetPanels.cpp).
    CatalogUIService* catalogPanel() const { return catalog.get(); }
    // The bookmark and note lists are made here at their first use.
    BookMarkUIService* bookMarkPanel();
    BookNoteUIService* notePanel();
    WordSettingUIService* wordSettingPanel() const { return wordSetting.get(); }
    TypeFacePanelService* typeFacePanel() const { return typeFaces.get(); }
    HelpPanelService* helpPanel() const { return help.get(); }
    SeachPanelService* seachPanel() const { return search.get(); }
    ReaderCommonFrame* leftPanel() const { return leftFrame; }
    QWidget* catalogList() const { return catalogListWidget; }
    QWidget* bookMarkList();
    QWidget* noteList();
    bool isLeftPanelAnimating() const { return isAnimating; }
    // The three left-panel toggles, for the theme pass and the tests.
    IconButton toggle(const QString& name) const;

signals:
    void makeCatalogList();
    // A prepared page arrived: the first one, or the first after a re-layout.
    void pageReady();
    // From the work pool: the page job has prepared its page.
    void pagePrepared();

public slots:
    void windowsClose(QCloseEvent* event);
    void readerDialogFinished(int result);
    void turnOnReaderUI();
    void showBookShelf();
    void showMessage(QString text) override;
    void showMessage(QWidget* content) override;
    void updateReaderContent();
    void toFirstPage();
    void showAnimation() override {}
    void hideAnimation() override {}
    void keyPress(QKeyEvent* event);
    void keyRelease(QKeyEvent* event);
    void pressHandlerMouse(QMouseEvent* event);
    void releaseHandlerMouse(QMouseEvent* event);
    void resizeReaderDialog(QResizeEvent* event);
    void windowsStatusChange();
    void entryNextPage();
    void entryPreviousPage();
    void fullScreenOrRestore();
    void showFullScreen();
    void showMinimized();
    void closeReaderWindow();
    void dnbSwitch();
    void leftWidgetHideAnimationFinished();
    void leftWidgetShowAnimationFinished();
    void makeCatalogUI();
    void showWordSettingPanel();
    void showTypeFaceSettingPanel();
    void showHelpPanel();
    void typefaceLoadSuccess();
    void runSeach(QString text);
    void catalogExpandAll();
    void catalogCollapseAll();
    void catalogCollapse();
    void catalogExpand();
    void catalogUp();
    void catalogDown();
    void wordToBig();
    void wordToSmall();
    void singlePage();
    void doublePage();
    void updateLineSpace();
    void updateSwitchTheme();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TitleBar {
        CommonWidget* area = nullptr;
        QWidget* content = nullptr;
        QLabel* label = nullptr;
        IconButton dir, note, bookMark, uploadStress, shelf, wordSetting, typeface;
        Button* help = nullptr;
        Button* fullScreen = nullptr;
        IconButton max, min, close;
    };

    void makeTitle();
    // The window paints again; once.
    void releaseFrames();
    // The search and its field in the title bar.
    QWidget* makeSeachInput(QFont font);
    // The panels, the left panel's lists and the shortcuts; after the title bar.
    void initPanels();
    void makeLeft();
    // Adds a list made at its first use to the left panel, hidden.
    QWidget* addList(QWidget* list);
    // The lists made so far; and with them the frame that holds them.
    QList<QWidget*> madeLists() const;
    QList<QWidget*> leftPanelParts() const;
    void switchDNBStyle(QString name, bool unselected);
    void leftWidgetHideAnimation();
    void leftWidgetShowAnimation();
    void initShortcut();
    void setShortcut(int key, const char* slot, bool autoRepeat);
    void loadTypeFace();
    // Ends the search before the reading objects go.
    void closePanels();
    // The toggles' pictures and the panels' styles for the current theme.
    void updatePanelsTheme();
    // Styles a left-panel list for the current theme. A list hidden at a
    // theme switch is marked (ListThemePending) and styled when shown.
    void themeList(QWidget* list);
    static constexpr const char* ListThemePending = "listThemePending";
    // The sheets of the dialog and its frames (title bar, left panel): set
    // before the title bar and the panels are built, a frame's sheet styles
    // each child once as it arrives instead of restyling the built ones.
    void updateFrameTheme(const PageStyle& style);
    static QString titleSheet(const PageStyle& style);
    void makeWinWindowsManger();
    void updateFullScreenOrRestoreStatus();
    // Area size from the widget's size and the page mode, then a re-layout.
    void updateReadAreaSize(PageIndexService::PageNum pageNum);
    void areaUpdate();
    void startParse(bool firstOpen, long long position);
    // A parse job has returned; after the first open's, what waited for the
    // whole book (a re-layout, a search) goes on.
    void parseReturned(bool firstOpen);
    // A parse job runs or waits, or the last did not lay out the whole book:
    // the pages on screen may not be those of the layout to come.
    bool isLayoutUnderWay();
    // The reader's place moved: a later re-layout starts from the page shown,
    // and the window's mark of the place it remembered goes.
    void forgetRememberedPosition();
    // Hides the registered pop-ups, the note dialog saving its note by its rules.
    void closePopups();
    // Tells the reader that a mark was not saved where another kind starts.
    void tellRefused(const Stress& refused);
    // Gives the keyboard focus back to the page when the search field has it;
    // empty: the field's text goes too.
    void takeFocusFromSearch(bool empty);
    QString selectionColor();
    void showIcon(QLabel* label, const QString& path);
    bool isGuest();
    // Fills the catalog list once the table of contents is there and the
    // first page has been painted, before the whole book is paginated.
    void showCatalogEarly();
    // Selects the shown page's entry in the list now, not after the next
    // paint (the reader's own pick stays).
    void selectShownCatalog();

    QWidget* content;
    Splitter* splitter;
    Dialog* dialog;
    ReaderCommonFrame* leftFrame;
    QWidget* titleWidget;
    int margin;
    QString fontName;
    MainWindowHandler* hub;
    // Declared first among the owned parts: the settings outlive the pools
    // and the reading objects that read them.
    std::unique_ptr<ConfigCoreService> config;
    User* user = nullptr;
    Book* book = nullptr;
    QString cacheFolder;
    SDKParaInfo* parameters = nullptr;
    std::unique_ptr<QThreadPool> parsePool;
    std::unique_ptr<QThreadPool> workPool;
    // Restarted by each new page: once the turns pause, what they freed
    // (pictures and paragraphs passed, the allocator's pools) is given back.
    QTimer* turnsPaused = nullptr;
    // The X server's read of each page shown is waited for between turns.
    IdleFrameSync* frameSync = nullptr;
    std::unique_ptr<ReaderService> readerService;
    AbstractReadService* readService = nullptr;
    HintService* hint = nullptr;
    WindowCommonService* windowService = nullptr;
    CurrentStress currentStress;
    std::unique_ptr<NoteDialogUIService> noteDialog;
    std::unique_ptr<SelectMenuUIService> selectMenu;
    std::unique_ptr<ImageSelectMenuUIService> imageMenu;
    std::unique_ptr<StressUIService> stressUIService;
    TitleBar title;
    ReaderStyleSheets sheets;
    // The theme the left panel's lists were last styled for (a hidden one
    // marked to be styled when shown).
    QString listsTheme;

    // The window's paints wait for the first page (holdFramesUntilPage).
    bool framesHeld = false;
    QPointer<WindowSurface> heldSurface;
    bool isNeedUpdateContent = false;
    bool isContentReady = false;
    bool isBookOpened = false;
    bool isFirstShow = false;
    // The window has painted a page: the catalog list's rows, whose glyphs
    // are mostly new to the process, wait for that frame.
    bool isPagePainted = false;
    bool isFirstExposeWatched = false;
    // Set on a parse thread, read there only.
    std::atomic<bool> isParagraphBuilderCreated{false};
    // Set when the first open's parse job has returned, whatever its result.
    // Until then a re-layout waits for it: only a first open writes the
    // book's data and builds the catalog, so nothing may cut it short.
    bool isFirstOpenReturned = false;
    bool isRelayoutPending = false;
    // The close has begun: no re-layout starts any more.
    bool isClosing = false;
    bool isDoubleClicked = false;
    long long currentPosition = -1;
    // Where the page of the remembered position began.
    long long rememberedPageStart = -1;
    // A jump asked for while the book was laid out; the latest only.
    std::function<void()> pendingJump;
    int parsesUnderWay = 0;
    // Where the first parse started.
    long long openedPosition = 0;
    QPoint pressPoint;
    int lastWheelDelta = 0;

    // The left panel and the pop-up panels.
    std::unique_ptr<CatalogUIService> catalog;
    std::unique_ptr<BookMarkUIService> bookMarks;
    std::unique_ptr<BookNoteUIService> notes;
    std::unique_ptr<WordSettingUIService> wordSetting;
    std::unique_ptr<TypeFacePanelService> typeFaces;
    std::unique_ptr<HelpPanelService> help;
    std::unique_ptr<SeachPanelService> search;
    UserFontFiles* fontFiles = nullptr;
    std::unique_ptr<TypeFaceLoaderThread> fontLoader;
    QWidget* catalogListWidget = nullptr;
    QWidget* bookMarkListWidget = nullptr;
    QWidget* noteListWidget = nullptr;
    QWidget* currentList = nullptr;
    // Set on a parse thread once the table of contents is in the model.
    std::atomic<bool> isCatalogInModel{false};
    bool isAnimating = false;
    int leftPanelWidth = 0;
};
