#pragma once

#include "app/foundation/widget/IconButton.h"
#include "mindmap/model/FileOperationStatus.h"
#include "mindmap/view/MindUIInterface.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class Button;
class Dialog;
class FileEntity;
class FontDialog;
class HintService;
class MainWindowHandler;
class MindAddReceiver;
class MindNodeFileService;
class MindNodeService;
class MindNodeUIService;
class OpenedWindowRegistry;
class QCloseEvent;
class QColor;
class QColorDialog;
class QFont;
class QFrame;
class QLabel;
class QResizeEvent;
class QScrollArea;
class QThreadPool;
class QVBoxLayout;

// The editor window of one mind map: the 5000 x 5000 canvas the node views
// draw on (inside the dialog's scroll area), and the window's controller: the
// title bar with its buttons, the five themes, the shortcuts, the font and
// colour dialogs, and the map's life: opening, saving (in the background from
// the save button, on the UI thread when the window closes), adding a new map
// to the shelf at its first save, the upload, and the question on closing with
// unsaved changes. It reaches the application only through the hub and the
// shelf's list of open windows. The guest may edit but not save.
class MindWidget : public QWidget, public MindUIInterface {
    Q_OBJECT
public:
    static constexpr int TitleHeight = 50;
    static constexpr int CanvasSize = 5000;

    // What the shelf tells when a saved map's upload fails: the map is saved on
    // this machine, only its cloud copy is behind (a bare "云存储未配置" after
    // "保存成功" would read as a failed save).
    static QString uploadFailureMessage(const QString& reason);

    // The widget's parent is the dialog; it lives inside the frame.
    MindWidget(Dialog* dialog, QVBoxLayout* layout, QFrame* frame, const QString& fontName, QThreadPool* pool,
               MainWindowHandler* hub, OpenedWindowRegistry* registry);
    ~MindWidget() override;

    // Opens the map: a stored map's file is read on the UI thread first; false
    // when it cannot be read (a save would replace it with an empty map). The
    // window owns a NewFile entity until the shelf holds the map, and holds
    // the shelf's entity of a stored map (OpenedWindowRegistry::holdItem).
    // When the map leaves the shelf while the window is open (deleted on
    // another device, or here), the next save keeps the file, says so and
    // adds the map to the shelf again as a new one.
    bool openMind(FileOperationStatus status, const QString& mapFile, FileEntity* entity);

    // The result of adding a new map to the shelf: the shelf's entity of the
    // map (a server item, or one kept on this device when the add failed), or
    // null when none came back (the map stays new).
    void addMindFinish(FileEntity* added);
    // The shelf kept this window's version of the map as another map, in the
    // given file (the map's cloud copy was changed on another device
    // meanwhile): the window goes on with that one.
    void continueAsMap(FileEntity* shelfItem, const QString& mapFile);

    // MindUIInterface.
    FileEntity* getFileEntity() override { return entity; }
    void setTitleName(QString name) override;
    void repaint() override;
    PageStyle* getCurrentPageStyle() override;
    void addHeight(int h) override;
    void setMouseCursorShape(Qt::CursorShape shape) override;
    Qt::CursorShape getMouseCursorShape() override;
    void setNeedSave() override;
    void setNeedSaveMindRootName() override;

    // For the tests and the benchmark. Text typed into a node that is still
    // being edited counts as a change.
    bool needsSave() const;
    bool rootNameChanged() const { return rootNameNeedsSave; }
    FileOperationStatus getStatus() const { return status; }
    QString getTheme() const { return themeKey; }
    MindNodeService* getNodeService() const { return tree.get(); }
    MindNodeUIService* getNodeViews() const { return views.get(); }
    QScrollArea* getScrollArea() const { return scrollArea; }
    QLabel* getTitleLabel() const { return titleLabel; }
    // The save button; null in a window built for the guest.
    Button* getSaveButton() const { return saveButton; }
    // The title buttons in their order, with the picture each shows.
    QList<IconButton> getTitleButtons() const;
    QString getTitleIcon(int index) const;
    const QList<Button*>& getThemeButtons() const { return themeButtons; }
    HintService* getHintService() const { return hint; }

signals:
    void updateTheme(QString key);

public slots:
    void setTheme(QString key);
    void startSave();
    void newNode();
    void deleteNode();
    void expandNode();
    void retractNode();
    void finishEditNode();
    void enterEditNode();
    void cancenEditNode();
    void currentFontChanged(const QFont& font);
    void showFontDialog();
    void currentColorChanged(const QColor& color);
    void showColor();
    void switchTheme();
    void resizeMindDialog(QResizeEvent* event);
    void showBookShelf();
    void windowsClose(QCloseEvent* event);

private slots:
    void saveFinish();
    void saveFail(QString message);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    struct TitleButton {
        IconButton icon;
        QString picture;
        // The first six pictures are scaled to 22 x 22, the others kept.
        bool scaled;
    };

    bool isGuest();
    void buildFrame();
    QWidget* buildTitleBar();
    QWidget* buildThemeButtons();
    void addTitleButton(QLayout* layout, const QString& toolTip, const QString& picture, bool scaled,
                        const char* slot);
    void installShortcuts();
    void applyTheme();
    void updateSwitchThemeButton(const QString& key);
    bool startParse();
    void parseFinish();
    // After the map's file is written: the shelf learns of the save and the
    // map is uploaded (a new map is added first, and uploaded after that).
    void registerSave(bool closing);
    void showSaveFailure();
    void closeGoesAhead(QCloseEvent* event);
    // The window leaves the shelf's list of open windows, which deletes it.
    void leave();
    long long listedId() const;
    // The shelf's entity of the map becomes the one the window holds.
    void keep(FileEntity* shelfItem);
    // The map has left the shelf: the window takes a copy of its own to add
    // as a new map.
    void takeBackAsNewMap();

    QString themeKey = QStringLiteral("4");
    MainWindowHandler* hub;
    OpenedWindowRegistry* registry;
    HintService* hint = nullptr;
    Dialog* dialog;
    QVBoxLayout* layout;
    QFrame* frame;
    QString fontName;
    QThreadPool* pool;

    FileEntity* entity = nullptr;
    // The window frees its entity while it is a new map of its own.
    bool ownsEntity = false;
    // The shelf's entity the window holds; null while it owns its own.
    FileEntity* heldItem = nullptr;
    // The id under which the shelf listed the window; listedId() is the one
    // it lists it under now.
    long long registeredId = -1;
    FileOperationStatus status = FileOperationStatus::OpenFile;
    bool mayPaint = false;
    // Changes made and changes saved: a save clears the flag only when no change came during it.
    qint64 changes = 0;
    qint64 savedChanges = 0;
    // The changes each running background save holds, oldest first.
    QList<qint64> savesInFlight;
    bool rootNameNeedsSave = false;
    // While the shelf adds the new map, the map's later saves wait for it.
    QPointer<MindAddReceiver> pendingAdd;
    // The window was closed while background saves ran: it goes when they have reported.
    bool closingAfterSaves = false;

    std::unique_ptr<MindNodeService> tree;
    std::unique_ptr<MindNodeUIService> views;
    std::unique_ptr<MindNodeFileService> fileService;

    QWidget* titleBar = nullptr;
    QScrollArea* scrollArea = nullptr;
    QColorDialog* colorDialog = nullptr;
    FontDialog* fontDialog = nullptr;
    QLabel* titleLabel = nullptr;
    Button* saveButton = nullptr;
    QList<TitleButton> titleButtons;
    QWidget* themeHolder = nullptr;
    QList<Button*> themeButtons;
};
