#pragma once

#include "app/foundation/widget/IconButton.h"
#include "app/foundation/widget/IconTextButton.h"
#include "shell/left/LeftPanel.h"
#include "shell/left/TreeWidgetInterface.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>

class AppService;
class Button;
class Category;
class FileEntity;
class MainWindowHandler;
class QAction;
class QEvent;
class QFont;
class QLabel;
class QLineEdit;
class QMenu;
class QMouseEvent;
class QProgressBar;
class QRect;
class QSplitter;
class QThreadPool;
class QTreeWidgetItem;
class QWidget;
class TreeWidget;
class Widget;

// The left column of the main window: the user block (name, membership,
// storage, or the sign-in button for a guest), check-in and invitation, the
// recent-reading and default-category entries, and the category tree with
// its context menu, the inline name editor for adding and renaming, deleting,
// and the drop of a book tile on a category. The hub builds it once, switches
// its layouts and asks it for the selection; the panel asks the hub to redraw
// the shelf, show messages and the loading indicator and open the account
// dialogs. UI thread only; job results arrive through queued signals.
class LeftUIService : public QObject, public TreeWidgetInterface, public LeftPanel {
    Q_OBJECT
public:
    // Neither is owned; both outlive the panel.
    LeftUIService(AppService* appService, MainWindowHandler* hub);
    ~LeftUIService() override;

    // Builds the panel as a child of the splitter and returns it. Once.
    QWidget* initLeftWidget(QSplitter* splitter);
    // The panel's fixed look; once, after initLeftWidget.
    void updateTheme();
    // The signed-in layout (and the tree from the caches) and the guest layout.
    void toLoginUI();
    void toUnLoginUI();
    // The membership text and the storage figures of the current user.
    void updateUserMember();
    void updateUserStoreInfo();

    void setRecentReadSelected(bool selected);
    void setDefaultCategorySelected(bool selected);
    bool recentReadISSelected() const;
    bool defaultCategoryISSelected() const;
    // Category::defaultCategoryId, always.
    int getDefautCategoryId() const;

    // -1 without a current item; its category id when that category is
    // cached; otherwise Category::defaultCategoryId (the unsaved placeholder).
    int getCurrentCategoryId() const;
    // Adds the cached categories to the tree (three levels, the stored
    // default category left out, all collapsed); nothing without a top level.
    void initCategoryUI();
    // Empties the tree and the id map.
    void clearCategoryUI();
    // clearCategoryUI, then frees the category caches (sign-out).
    void clear();

    void clickedBookTreeBlankAreaCallBack() override;
    void rightClickedBookTreeBlankAreaCallBack(QTreeWidgetItem* item) override;
    void changeBookCategory(int bookId, int categoryId) override;
    void setTreeWidgetItemHoverStyle(QTreeWidgetItem* item) override;
    void resumeTreeWidgetItemHoverStyle(QTreeWidgetItem* item) override;

public slots:
    void showExit();
    void showLoginDialog();
    void defaultCategoryReaderTextEnter(QString name, qint64 id, QWidget* widget, QEvent* event);
    void defaultCategoryReaderTextLeave(QString name, qint64 id, QWidget* widget, QEvent* event);
    void recentReaderTextEnter(QString name, qint64 id, QWidget* widget, QEvent* event);
    void recentReaderTextLeave(QString name, qint64 id, QWidget* widget, QEvent* event);
    void showUserRecentBookShelf();
    void showUserDefaultCategoryBookShelf();
    // The expand strip: expands or collapses the whole tree.
    void doubleClick(QString name, qint64 id, QWidget* widget, QMouseEvent* event);
    void itemPressedSlot(QTreeWidgetItem* item, int column);
    void categoryModify(QTreeWidgetItem* item, int column);
    void categoryEditingReturned();
    void categoryEditingFinished();
    void categoryAddUIFromButton();
    void bookCategoryContextMenu();
    void categoryTopAddUI();
    void categoryAddUI(QTreeWidgetItem* item);
    void categoryDelete();
    void categoryDelete(QTreeWidgetItem* item);
    void categoryDeleteSuccess(Category* category);
    void categoryDeleteFail(QString message);
    void addCategoryButton();
    void categoryAddFinish(Category* category);
    void categoryAddFail(QString message);
    void categoryModifyFinish(Category* category);
    void categoryModifyFail(Category* category, QString message);
    void bookCategoryFinish(FileEntity* book, int oldCategoryId);
    void bookCategoryFail(FileEntity* book, QString message);
    void categoryCurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void categoryItemClicked(QTreeWidgetItem* current, int column);
    void buyStore();
    void reportGift();
    void reportUserSuccess(QString message);
    void reportUserFail(QString message);
    void invitUser();

private:
    // A book moved locally while the server is asked; kept to undo the move.
    struct PendingMove {
        int bookId;
        int oldCategoryId;
        int oldIndex;
    };

    void initLeftUI();
    // The sheet of the whole panel.
    static QString panelSheet();
    QWidget* makeUserBlock();
    // The parts a signed-in user sees and a guest does not, made hidden, in
    // their look, at their first use: a guest's panel never shows them, and
    // the window's first show polishes every part made, shown or not.
    void makeSignedInParts();
    // None before they are made.
    QList<QWidget*> signedInParts() const;
    QWidget* makeEntryRow(IconTextButton* entry, const QString& text, const QString& toolTip,
                          const QString& picture);
    // The category tree and its name editor, made at their first use: a
    // guest's panel never shows them.
    TreeWidget* tree();
    QLineEdit* nameEditor();
    QFont uiFont(int pixelSize) const;
    bool isGuest();
    // Both flags and both entries' looks.
    void markEntries(bool recent, bool defaultCategory);
    QTreeWidgetItem* makeCategoryItem(const Category* category, QTreeWidgetItem* parent);
    void openEditor(QTreeWidgetItem* item, const QRect& geometry);
    bool refuseWhilePlaceholder(QTreeWidgetItem* item);
    void addPlaceholder(QTreeWidgetItem* parent);
    void dropPlaceholder();
    void takeItem(QTreeWidgetItem* item);
    bool startCommit(bool checkFocus);
    void categoryEditHandler();
    bool checkCategoryName(int parentId, const QString& name) const;
    void addCategory(Category* category);
    void categoryModifyFunc(Category* stored, Category* edited);
    void finishEdit();

    AppService* appService;
    MainWindowHandler* hub;
    QThreadPool* pool;
    QString fontName;
    bool recentReadSelected = false;
    bool defaultCategorySelected = false;
    QWidget* leftWidget = nullptr;
    QMap<int, QTreeWidgetItem*>* categoryItemMap;
    bool categoryEditing = false;
    QMutex categoryEditMutex;

    QWidget* userWidget = nullptr;
    QWidget* topWidget = nullptr;
    QWidget* nameWidget = nullptr;
    QLabel* nameLabel = nullptr;
    QLabel* memberLabel = nullptr;
    IconButton upgradeButton;
    QWidget* loginWidget = nullptr;
    Button* loginButton = nullptr;
    QWidget* storeBarWidget = nullptr;
    QProgressBar* storeBar = nullptr;
    QWidget* storeTextWidget = nullptr;
    QLabel* storeLabel = nullptr;
    QWidget* giftWidget = nullptr;
    IconTextButton reportButton;
    IconTextButton invitButton;
    IconTextButton recentEntry;
    IconTextButton defaultEntry;
    QWidget* recentWidget = nullptr;
    QWidget* defaultWidget = nullptr;
    QWidget* treeContainer = nullptr;
    TreeWidget* categoryTree = nullptr;
    Widget* expandWidget = nullptr;
    bool expandedAll = false;
    QWidget* addCategoryWidget = nullptr;
    Button* addCategoryBtn = nullptr;
    QLineEdit* categoryNameEdit = nullptr;
    // The type of the item the editor is open over.
    int editingId = 0;

    QString tooltipStyle;
    QString treeStyle;
    QString entryStyle;
    QString entrySelectedStyle;

    QMenu* categoryMenu = nullptr;
    QAction* addAction = nullptr;
    QAction* modifyAction = nullptr;
    QAction* deleteAction = nullptr;
    QAction* separatorAction = nullptr;

    // The new category a save job carries; the panel frees it on failure.
    Category* pendingSave = nullptr;
    QHash<FileEntity*, PendingMove> pendingMoves;
};
