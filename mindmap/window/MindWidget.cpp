/*
 * Runs the editor window of one mind map: it builds the title bar and the scrolling canvas, opens
 * the map, passes commands and mouse events to the node views, and carries the map through saving,
 * shelving and closing. The constructor builds the widgets, and openMind must follow before there
 * is a tree, a file service or views to work on. Edits raise a counter, a save remembers the
 * counter's value at its start, and the difference decides whether closing asks a question. Once a
 * file is written, registerSave either adds the map to the shelf or updates its entry. The entity
 * belongs to the window, to an add receiver or to the shelf, depending on how far that has gone.
 */
#include "mindmap/window/MindWidget.h"

#include "app/foundation/pixmap/PixmapService.h"
#include "app/foundation/record/FileEntity.h"
#include "app/foundation/record/User.h"
#include "app/foundation/theme/PageStyle.h"
#include "app/foundation/theme/ThemeService.h"
#include "app/foundation/widget/Button.h"
#include "app/foundation/widget/CommonWidget.h"
#include "app/foundation/window/Dialog.h"
#include "app/foundation/window/FontDialog.h"
#include "app/foundation/window/HintService.h"
#include "app/foundation/window/WindowService.h"
#include "hub/MainWindowHandler.h"
#include "hub/OpenedWindowRegistry.h"
#include "hub/Presenter.h"
#include "mindmap/file/MindNodeFileService.h"
#include "mindmap/file/MindSaveThread.h"
#include "mindmap/tree/MindNodeService.h"
#include "mindmap/view/MindNodeUIService.h"
#include "mindmap/window/MindAddReceiver.h"

#include <QCloseEvent>
#include <QColorDialog>
#include <QDebug>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QScrollArea>
#include <QShortcut>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

const QSize ToolButtonSize(40, 40);
const QSize ScaledIconSize(22, 22);
const QSize ThemeButtonSize(40, 18);
const QSize MoonSize(14, 14);

// The colours of a theme by the role this window gives them.
QString pageBackground(const PageStyle& s) { return s.backgroundColor; }
QString titleBackground(const PageStyle& s) { return s.panelBackgroundColor; }
QString titleText(const PageStyle& s) { return s.controlTextColor; }
QString hoverColor(const PageStyle& s) { return s.buttonHoverBackgroundColor; }
QString accentColor(const PageStyle& s) { return s.extraColor3; }

}  // namespace

MindWidget::MindWidget(Dialog* dialog, QVBoxLayout* layout, QFrame* frame, const QString& fontName,
                       QThreadPool* pool, MainWindowHandler* hub, OpenedWindowRegistry* registry)
    : QWidget(dialog),
      hub(hub),
      registry(registry),
      dialog(dialog),
      layout(layout),
      frame(frame),
      fontName(fontName),
      pool(pool) {
    // The hint's sheet goes on a holder of its own: on the dialog it would replace the dialog's theme.
    auto* hintHolder = new QWidget(dialog);
    hintHolder->hide();
    hint = new HintService(hintHolder, this);
    connect(dialog, &Dialog::windowsClose, this, &MindWidget::windowsClose);
    connect(dialog, &Dialog::resizeDialog, this, &MindWidget::resizeMindDialog);
    // This system keeps its own window frame around the dialog.
    dialog->setWindowFlags(Qt::Window);
    setEnabled(true);
    setMouseTracking(true);
    ThemeService().initTheme();
    // The order matters: applyTheme uses the hint, the title bar, the theme holder and the scroll
    // area without checking them, and updateSwitchThemeButton walks the buttons made here.
    buildFrame();
    applyTheme();
    updateSwitchThemeButton(themeKey);
    // A click on a theme button just emits updateTheme; the window's own change comes back through
    // this connection, so the signal has the same effect whoever emits it.
    connect(this, &MindWidget::updateTheme, this, &MindWidget::setTheme);
}

MindWidget::~MindWidget() {
    // A save job still running reads the file service: it goes first, once the jobs are done.
    fileService.reset();
    // The views hold a raw pointer to the tree, so they go before it.
    views.reset();
    tree.reset();
    // True for a new map that no add has taken over. An entity handed to a MindAddReceiver is that
    // object's child, and a shelf item is merely held, so deleting either here would free it
    // twice.
    if (ownsEntity) delete entity;
    keep(nullptr);
}

// Asked anew on each call, so a login while the window is open changes how later saves and the
// close behave, though the title bar keeps the buttons it was built with.
bool MindWidget::isGuest() { return hub->getUser()->userId == User::NoneLoginUserId; }

// --- Building -----------------------------------------------------------------

void MindWidget::buildFrame() {
    layout->setContentsMargins(0, 0, 0, 0);
    WindowService::setDialogCenterAndSize(dialog, QSize(1130, 600), nullptr);

    auto* grid = new QGridLayout(frame);
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    titleBar = buildTitleBar();
    grid->addWidget(titleBar, 0, 0, Qt::AlignTop);

    scrollArea = new QScrollArea(frame);
    scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scrollArea->setMouseTracking(true);
    // openMind gives the canvas a fixed size, which is its minimum too, so the area cannot squeeze
    // it into the viewport and scrolls instead.
    scrollArea->setWidgetResizable(true);
    // Moves the canvas from the dialog into the scroll area's viewport; from here the scroll area
    // owns and deletes it.
    scrollArea->setWidget(this);
    grid->addWidget(scrollArea, 1, 0, Qt::AlignTop);

    installShortcuts();
}

QWidget* MindWidget::buildTitleBar() {
    auto* bar = new CommonWidget(frame);
    bar->setFixedHeight(TitleHeight);
    auto* outer = new QHBoxLayout(bar);
    outer->setContentsMargins(10, 0, 10, 0);
    outer->setSpacing(0);
    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 10, 0);
    row->setSpacing(5);
    outer->addLayout(row);

    addTitleButton(row, QStringLiteral("书架"), QStringLiteral(":/mind/mind/bookShelf"), true, SLOT(showBookShelf()));
    // Whether the window may save is decided for the user it was built for.
    if (!isGuest()) {
        addTitleButton(row, QStringLiteral("保存"), QStringLiteral(":/mind/mind/save"), true, SLOT(startSave()));
        // Relies on addTitleButton having just appended this button to the list.
        saveButton = titleButtons.last().icon.button;
    }
    addTitleButton(row, QStringLiteral("新节点"), QStringLiteral(":/mind/mind/addNode"), true, SLOT(newNode()));
    addTitleButton(row, QStringLiteral("删除节点"), QStringLiteral(":/mind/mind/deleteNode"), true,
                   SLOT(deleteNode()));
    addTitleButton(row, QStringLiteral("收起"), QStringLiteral(":/mind/mind/retract"), true, SLOT(retractNode()));
    addTitleButton(row, QStringLiteral("展开"), QStringLiteral(":/mind/mind/expand"), true, SLOT(expandNode()));
    row->addStretch();

    titleLabel = new QLabel(bar);
    // The name may come from a server or a file: never read as rich text.
    titleLabel->setTextFormat(Qt::PlainText);
    QFont font(hub->getFontName());
    font.setPointSize(20);
    titleLabel->setFont(font);
    titleLabel->setAlignment(Qt::AlignCenter);
    row->addWidget(titleLabel);
    row->addStretch();

    addTitleButton(row, QStringLiteral("颜色"), QStringLiteral(":/mind/mind/color"), false, SLOT(showColor()));
    addTitleButton(row, QStringLiteral("字体"), QStringLiteral(":/mind/mind/typeface"), false,
                   SLOT(showFontDialog()));
    row->addWidget(buildThemeButtons(), 0, Qt::AlignRight | Qt::AlignVCenter);
    return bar;
}

// The row must be a QHBoxLayout, since the cast is unchecked. The slot is a SLOT() string, so a
// misspelt name shows up at run time and not when compiling. The picture is stored without its
// theme ending, which getTitleIcon adds for the theme in use.
void MindWidget::addTitleButton(QLayout* row, const QString& toolTip, const QString& picture, bool scaled,
                                const char* slot) {
    const IconButton icon = Button::makeToolButton(ToolButtonSize, QStringLiteral("save"), toolTip);
    connect(icon.button, SIGNAL(clicked()), this, slot);
    static_cast<QHBoxLayout*>(row)->addWidget(icon.button, 0, Qt::AlignRight);
    titleButtons.append({icon, picture, scaled});
}

QWidget* MindWidget::buildThemeButtons() {
    // Has no parent yet; adding it to the title bar's row gives it one.
    themeHolder = new QWidget();
    themeHolder->setFixedHeight(49);
    themeHolder->setStyleSheet(QStringLiteral("QWidget { border:none;  border-top : 0px; }"));
    auto* row = new QHBoxLayout(themeHolder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    const QMap<QString, PageStyle*>* themes = ThemeService::getPageStyleMap();
    // A QMap is walked in key order, so the buttons stand sorted by theme key.
    for (auto it = themes->cbegin(); it != themes->cend(); ++it) {
        auto* button = new Button(themeHolder);
        button->setFixedSize(ThemeButtonSize);
        // The object name carries the theme key: switchTheme sends it on and
        // updateSwitchThemeButton looks up the button's colours by it.
        button->setObjectName(it.key());
        button->setStyleSheet(QStringLiteral("QPushButton { border:none; border-top : 0px;  }"));
        connect(button, &Button::clicked, this, &MindWidget::switchTheme);
        const QPixmap moon = it.value()->switchButtonImage.isEmpty()
                                 ? QPixmap()
                                 : PixmapService::makeScaledPixmap(it.value()->switchButtonImage, MoonSize);
        // A theme without a picture, or whose scaled picture comes out null, keeps a plain
        // coloured button.
        if (!moon.isNull()) {
            auto* inner = new QHBoxLayout(button);
            inner->setContentsMargins(0, 0, 0, 0);
            inner->setSpacing(0);
            auto* label = new QLabel(button);
            label->setFixedSize(moon.size());
            label->setStyleSheet(QStringLiteral("QLabel { background-color: transparent;}"));
            label->setPixmap(moon);
            inner->addWidget(label, 0, Qt::AlignCenter);
        }
        row->addWidget(button, 0, Qt::AlignVCenter);
        themeButtons.append(button);
    }
    return themeHolder;
}

void MindWidget::installShortcuts() {
    const struct {
        const char* keys;
        const char* slot;
    } shortcuts[] = {
        {"BackSpace", SLOT(deleteNode())},       {"Tab", SLOT(newNode())},
        {"ESC", SLOT(cancenEditNode())},         {"ctrl+return", SLOT(finishEditNode())},
        {"return", SLOT(enterEditNode())},       {"ctrl+Left", SLOT(retractNode())},
        {"ctrl+Right", SLOT(expandNode())},
    };
    for (const auto& entry : shortcuts) {
        auto* shortcut = new QShortcut(QKeySequence(QString::fromLatin1(entry.keys)), this);
        // One press is one command: holding BackSpace down does not go on deleting node after
        // node.
        shortcut->setAutoRepeat(false);
        connect(shortcut, SIGNAL(activated()), this, entry.slot);
    }
}

QList<IconButton> MindWidget::getTitleButtons() const {
    QList<IconButton> result;
    for (const TitleButton& button : titleButtons) result.append(button.icon);
    return result;
}

// The index follows the order of the addTitleButton calls, the same as in getTitleButtons, and
// must be in range. For the save button a dark theme gives :/mind/mind/save_d.png; a light theme,
// or a key without a style, gives :/mind/mind/save_l.png.
QString MindWidget::getTitleIcon(int index) const {
    const PageStyle* style = ThemeService::getPageStyleMap()->value(themeKey);
    return titleButtons.at(index).picture + (style && style->isDark ? "_d" : "_l") + ".png";
}

// --- Themes -------------------------------------------------------------------

PageStyle* MindWidget::getCurrentPageStyle() { return ThemeService::getPageStyleMap()->value(themeKey, nullptr); }

void MindWidget::applyTheme() {
    const PageStyle* current = getCurrentPageStyle();
    // With an unknown theme key the window keeps the look it has.
    if (!current) return;
    const PageStyle& s = *current;
    dialog->setStyleSheet(" QDialog { background:" + s.frameColor + "} ");
    hint->setHintStyle(" QWidget { border:0px solid #DDDDDD; background:#FAFAFA; border-radius:5px; }",
                       "QLabel { background:#FAFAFA; color: " + s.textColor +
                           "; border:0px; border-radius:5px;  }");
    frame->setStyleSheet("QFrame { background:" + pageBackground(s) + "; border:0px ; }");
    titleBar->setStyleSheet(" QWidget { background: " + titleBackground(s) + "; border:0px; border-bottom:1px solid " +
                            s.frameColor + "; }");

    const QString buttonStyle = " QPushButton { background:" + titleBackground(s) + "; color: " + titleText(s) +
                                "; border-radius: 2px; border:0px; }  QPushButton::hover { background:" +
                                hoverColor(s) + "; color: " + titleText(s) + "; border-radius: 2px; border:0px; }";
    const QString iconStyle = " QLabel { background:" + titleBackground(s) +
                              "; color:#333333; border-radius: 2px; border:0px; }  QLabel::hover { background:" +
                              hoverColor(s) + "; border-radius: 2px; border:0px; }";
    for (int i = 0; i < titleButtons.size(); ++i) {
        const TitleButton& button = titleButtons.at(i);
        button.icon.button->setStyleSheet(buttonStyle);
        button.icon.label->setStyleSheet(iconStyle);
        const QString path = getTitleIcon(i);
        button.icon.label->setPixmap(button.scaled ? PixmapService::makeScaledPixmap(path, ScaledIconSize)
                                                   : PixmapService::makeScaledPixmap(path));
    }
    titleLabel->setStyleSheet(" QLabel { border:none; color : " + titleText(s) + ";  } ");
    themeHolder->setStyleSheet(QStringLiteral("QWidget {  border: none; border-top : 0px; } "));
    scrollArea->setStyleSheet(" QScrollArea { } QScrollArea QScrollBar:vertical { background: " + s.frameColor +
                              "; width: 2; } QScrollArea QScrollBar::handle:vertical {  background:red;  } "
                              "QScrollArea QScrollBar:horizontal { background: " +
                              s.frameColor +
                              "; height: 2; border-radius:5px; } QScrollArea QScrollBar::handle:horizontal {  "
                              "background:red; border-radius:5px; }");
    // Still null when the constructor applies the first theme.
    if (views) views->updateTheme();
}

void MindWidget::updateSwitchThemeButton(const QString& key) {
    // The accent comes from themeKey, not from the key passed in, so setTheme stores the new key
    // before it calls this.
    const PageStyle* current = getCurrentPageStyle();
    const QString accent = current ? accentColor(*current) : QString();
    for (Button* button : themeButtons) {
        const PageStyle* own = ThemeService::getPageStyleMap()->value(button->objectName());
        const QString background = own ? pageBackground(*own) : QString();
        const QString marked = " QPushButton {  color: #313131; border-width: 2px; border-style: solid; border-color: " +
                               accent + "; border-radius:4px; background-color:" + background + "; }";
        if (button->objectName() == key) {
            button->setStyleSheet(marked);
        } else {
            // The hover rule is the marked sheet with its selector changed to QPushButton:hover,
            // so a button that is not chosen shows the chosen one's outline under the mouse. The
            // replacement works on a copy because it changes the string in place.
            button->setStyleSheet(" QPushButton { color: #313131; border-width:0px; border-style: solid;  "
                                  "border-color: #c7c7c7; border-radius:4px; background-color:" +
                                  background + ";}" + QString(marked).replace("QPushButton {", "QPushButton:hover {"));
        }
    }
}

void MindWidget::setTheme(QString key) {
    if (!ThemeService::getPageStyleMap()->contains(key)) return;
    themeKey = key;
    applyTheme();
    updateSwitchThemeButton(key);
    mayPaint = true;
    update();
}

void MindWidget::switchTheme() {
    // The sender is null when this is called directly and not through a signal; then nothing is
    // emitted.
    if (QObject* button = sender()) emit updateTheme(button->objectName());
}

// --- Opening ------------------------------------------------------------------

bool MindWidget::openMind(FileOperationStatus status, const QString& mapFile, FileEntity* entity) {
    this->entity = entity;
    this->status = status;
    // The id the window is listed under with the hub, as MindDialogBuilder registers it before
    // this call. It is kept apart from the entity because the entity may be replaced later, while
    // the old listing still has to be found.
    registeredId = entity->bookId;
    ownsEntity = status == FileOperationStatus::NewFile;
    // A stored map's item stays the shelf's, so the window registers a hold on it for as long as
    // it uses it.
    if (!ownsEntity) keep(entity);
    scrollArea->setFixedSize(dialog->width(), dialog->height() - TitleHeight);
    setFixedSize(CanvasSize, CanvasSize);
    // Until parseFinish has built the views, paintEvent fills in the background and nothing more.
    mayPaint = false;
    tree = std::make_unique<MindNodeService>(entity);
    fileService = std::make_unique<MindNodeFileService>(mapFile, tree->getMindNodeRoot());
    titleLabel->setText(entity->bookName);
    // A new map skips the reading. When a stored one cannot be read, the views are never made, and
    // the caller has to take back the registration.
    if (status == FileOperationStatus::OpenFile && !startParse()) return false;
    parseFinish();
    return true;
}

bool MindWidget::startParse() { return fileService->parse(nullptr); }

void MindWidget::parseFinish() {
    // Built after the parse, so that the views start from the tree as it was read.
    views = std::make_unique<MindNodeUIService>(tree.get(), this, this, fontName);
    views->initALLMindNode(scrollArea->size(), status);
    mayPaint = true;
    update();
    // Comes last because the notice can wait in a loop of its own, during which the canvas is
    // already painted and takes input.
    if (isGuest()) hub->showMessage(QStringLiteral("注册/登录后才能保存数据"));
}

// --- Saving -------------------------------------------------------------------

void MindWidget::startSave() {
    // The text typed into a node is part of what is saved.
    if (views) views->finishEditNode();
    if (isGuest()) {
        hub->showBookShelf();
        hub->showLoginDialog();
    }
    auto* job = new MindSaveThread(entity, fileService.get());
    // Records which edits this save covers, before the job can report. If the counter is 5 now and
    // two edits follow during the write, saveFinish sets savedChanges to 5 while changes is 7, and
    // the map still counts as unsaved.
    savesInFlight.append(changes);
    connect(job, &MindSaveThread::finish, this, &MindWidget::saveFinish);
    connect(job, &MindSaveThread::fail, this, &MindWidget::saveFail);
    pool->start(job);
}

void MindWidget::saveFinish() {
    // Takes the oldest entry, so reports are matched to saves in the order the saves were started.
    // qMax keeps the saved count from going back.
    savedChanges = qMax(savedChanges, savesInFlight.takeFirst());
    hint->showHint(QStringLiteral("保存成功"), 2000);
    // Registered before leave, which gives the window up. During a close the flag makes a new
    // map's add report to the receiver alone, as the window will not be there to hear it.
    registerSave(closingAfterSaves);
    if (closingAfterSaves && savesInFlight.isEmpty()) leave();
}

void MindWidget::saveFail(QString message) {
    // The entry goes without touching savedChanges, so the edits of the failed save still count as
    // unsaved.
    savesInFlight.takeFirst();
    qWarning() << "mind map not saved:" << message;
    showSaveFailure();
    if (closingAfterSaves && savesInFlight.isEmpty()) leave();
}

QString MindWidget::uploadFailureMessage(const QString& reason) {
    return QStringLiteral("思维导图已保存在本机，上传到云端失败: ") + reason;
}

void MindWidget::showSaveFailure() { hub->showMessage(QStringLiteral("保存失败，思维导图文件无法写入!!")); }

// Tells the shelf about a map whose file is already written. A new map, or one whose entry has
// gone from the shelf, is added through a MindAddReceiver; one still on the shelf has its record
// updated and is uploaded. With closing set, the result of an add does not come back to this
// window.
void MindWidget::registerSave(bool closing) {
    if (isGuest()) return;
    // An add on its way reads the map's entity as it stands and uploads after it.
    if (pendingAdd) {
        // The status is already OpenFile while the add runs, but the shelf may not list the entity
        // yet. Going on could take the map for a deleted one and add it a second time.
        entity->userId = hub->getUser()->userId;
        return;
    }
    // Without a registry there is nothing to ask, and an opened map counts as being on the shelf.
    const bool leftShelf = status == FileOperationStatus::OpenFile && registry && !registry->isOnShelf(entity);
    if (leftShelf) takeBackAsNewMap();
    entity->userId = hub->getUser()->userId;
    if (status == FileOperationStatus::NewFile) {
        // Status and ownership change before the add starts, because the receiver becomes the
        // entity's parent in its constructor. addMindFinish turns both back if the shelf returns
        // no entry.
        status = FileOperationStatus::OpenFile;
        ownsEntity = false;
        pendingAdd = new MindAddReceiver(entity, closing ? nullptr : this, hub);
        pendingAdd->start();
        if (leftShelf) {
            // Told from the main window's loop, where no window of the map waits.
            MainWindowHandler* main = hub;
            QTimer::singleShot(0, main, [main] {
                main->showMessage(QStringLiteral("这个思维导图已从书架上删除，保存后重新加入书架"));
            });
        }
        return;
    }
    // The cloud copy is out of date until the upload.
    entity->isUpLoad = 0;
    hub->updateLocalFile(entity);
    hub->showUserFileShelf();
    // Set for a rename of a map with status OpenFile; a new map's name reaches the shelf with its
    // add.
    if (rootNameNeedsSave) {
        qDebug() << " mind map renamed : " << entity->bookName;
        hub->updateFileAndShelf(entity);
        rootNameNeedsSave = false;
        hub->showUserFileShelf();
    }
    hub->uploadFile(entity);
}

void MindWidget::addMindFinish(FileEntity* added) {
    // The add has ended: the next save goes ahead.
    pendingAdd.clear();
    if (!added) {
        // The shelf did not take the map: it stays new, and its next save adds it again.
        entity->setParent(nullptr);
        // Taken out of the receiver, which deletes itself and its children after this call, the
        // entity is now the window's to free.
        ownsEntity = true;
        status = FileOperationStatus::NewFile;
        return;
    }
    if (registry) registry->forgetOpenedReader(listedId());
    // A rename made while the add ran goes to the shelf with the next save.
    if (rootNameNeedsSave) added->bookName = entity->bookName;
    // The former entity stays a child of the receiver and goes with it, which is why a newer name
    // had to be copied across first.
    entity = added;
    keep(added);
    registeredId = entity->bookId;
    hub->saveCurrentOpenedReader(registeredId, dialog);
    // A map kept on this device is added and uploaded by the shelf at its next chance.
    if (entity->bookId >= 0) MindAddReceiver::announce(entity, hub);
}

// Turns the window over to another shelf item: later saves write mapFile and update shelfItem,
// while the tree and its views stay, so the canvas keeps its content. The old listing is dropped
// first, since listedId reads the held item that keep is about to replace.
void MindWidget::continueAsMap(FileEntity* shelfItem, const QString& mapFile) {
    if (registry) registry->forgetOpenedReader(listedId());
    if (ownsEntity) delete entity;
    ownsEntity = false;
    entity = shelfItem;
    keep(shelfItem);
    status = FileOperationStatus::OpenFile;
    // The title is taken from the new item below, so a rename still waiting for the former one no
    // longer applies.
    rootNameNeedsSave = false;
    // Waits for the saves still writing the former file.
    fileService = std::make_unique<MindNodeFileService>(mapFile, tree->getMindNodeRoot());
    titleLabel->setText(entity->bookName);
    registeredId = entity->bookId;
    hub->saveCurrentOpenedReader(registeredId, dialog);
}

// Moves the window's hold from one shelf item to another; null just lets go. Passing the item
// already held does nothing, so holds and releases stay paired.
void MindWidget::keep(FileEntity* shelfItem) {
    if (shelfItem == heldItem || !registry) return;
    if (shelfItem) registry->holdItem(shelfItem);
    if (heldItem) registry->releaseItem(heldItem);
    heldItem = shelfItem;
}

// Replaces the entity with a copy that the window owns, after which registerSave treats the map as
// new. The copy keeps the path, so it stands for the same file, but not the id, which belonged to
// the entry that has gone.
void MindWidget::takeBackAsNewMap() {
    auto* copy = new FileEntity();
    copy->userId = entity->userId;
    copy->categoryId = entity->categoryId;
    copy->bookName = entity->bookName;
    copy->bookPath = entity->bookPath;
    copy->bookType = entity->bookType;
    copy->isDownLoad = 1;
    entity = copy;
    ownsEntity = true;
    status = FileOperationStatus::NewFile;
    // The name goes with the add.
    rootNameNeedsSave = false;
    // Let go last, since the fields above are read from the held item.
    keep(nullptr);
}

// --- Closing ------------------------------------------------------------------

void MindWidget::windowsClose(QCloseEvent* event) {
    // The text typed into a node counts as a change, and a save keeps it.
    if (views) views->finishEditNode();
    // Guests are not asked, as their maps are not registered with the shelf. For others the check
    // comes after the node edit has ended, so that text just typed is counted.
    if (isGuest() || !needsSave()) {
        closeGoesAhead(event);
        return;
    }
    QMessageBox question(QMessageBox::Information, QStringLiteral("温馨提示"), QStringLiteral("是否保存 ？"),
                         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    const int answer = Presenter::current()->run(&question);
    if (answer == QMessageBox::Yes) {
        // Written before the window goes; a map that cannot be written keeps its window.
        if (!fileService->saveToFile(nullptr)) {
            showSaveFailure();
            // Ignoring the close event keeps the dialog open, with the edits still in it.
            event->ignore();
            return;
        }
        registerSave(true);
        // This write is the newest: a save still running only follows it.
        event->accept();
        // Unlike closeGoesAhead, this does not wait for saves in flight to report, since the shelf
        // has just been told. The destructor still waits for their jobs before the file service
        // goes.
        leave();
    } else if (answer == QMessageBox::No) {
        // A map that never got onto the shelf also leaves the recent list. Its entity is still the
        // window's and is freed by the destructor.
        if (status == FileOperationStatus::NewFile) {
            hub->removeRecentRead(entity);
            hub->showUserFileShelf();
        }
        closeGoesAhead(event);
    } else {
        event->ignore();
    }
}

void MindWidget::closeGoesAhead(QCloseEvent* event) {
    event->accept();
    // A save made before the close still tells the shelf and uploads; the
    // window goes once it has reported.
    if (!savesInFlight.isEmpty()) {
        // The dialog closes now, but this object lives on until saveFinish or saveFail has taken
        // the last entry and calls leave.
        closingAfterSaves = true;
        return;
    }
    leave();
}

// The hub deletes the dialog, and this canvas with it, when the window closes, so callers make
// this their last step.
void MindWidget::leave() { hub->removeCurrentOpenedReader(listedId()); }

long long MindWidget::listedId() const {
    // The shelf gives a map it kept on this device its server id when the add goes through.
    return heldItem ? heldItem->bookId : registeredId;
}

bool MindWidget::needsSave() const {
    // An open node editor counts as unsaved even before its text has raised the counter.
    return changes != savedChanges || (views && views->getEditingNode());
}

// --- MindUIInterface ------------------------------------------------------------

void MindWidget::setTitleName(QString name) {
    // For a stored map this is the shelf's own item, so the new name is in it before any save;
    // registerSave passes it on to the shelf.
    entity->bookName = name;
    titleLabel->setText(name);
}

// Takes the place of QWidget's immediate repaint: update only schedules one, so several calls in a
// row end in a single paintEvent.
void MindWidget::repaint() { update(); }

// openMind fixed the size, so a plain resize would have no effect. A height of 5000 with h at 300
// becomes 5300; a negative h shrinks the canvas.
void MindWidget::addHeight(int h) { setFixedHeight(height() + h); }

void MindWidget::setMouseCursorShape(Qt::CursorShape shape) { setCursor(shape); }

Qt::CursorShape MindWidget::getMouseCursorShape() { return cursor().shape(); }

void MindWidget::setNeedSave() { ++changes; }

void MindWidget::setNeedSaveMindRootName() {
    // The status is already OpenFile while an add is running, so a rename made then is flagged
    // too, and addMindFinish copies it to the shelf's entity.
    if (status == FileOperationStatus::OpenFile) rootNameNeedsSave = true;
}

// --- Commands and events --------------------------------------------------------

void MindWidget::newNode() {
    // The buttons and shortcuts exist from the constructor on, but the views only from
    // parseFinish, so until then this and the commands below do nothing.
    if (views) views->newNode();
}
void MindWidget::deleteNode() {
    if (views) views->deleteNode();
}
void MindWidget::expandNode() {
    if (views) views->expandNode();
}
void MindWidget::retractNode() {
    if (views) views->retractNode();
}
void MindWidget::finishEditNode() {
    if (views) views->finishEditNode();
}
void MindWidget::enterEditNode() {
    if (views) views->enterEditNode();
}
void MindWidget::cancenEditNode() {
    if (views) views->cancelEditNode();
}
void MindWidget::currentFontChanged(const QFont& font) {
    if (views) views->changeFont(font);
}
void MindWidget::currentColorChanged(const QColor& color) {
    if (views) views->changeColor(color);
}

void MindWidget::showFontDialog() {
    // Made at the first use and kept, so it reopens with the font last chosen in it. It is not
    // modal: other nodes can be selected while it is open.
    if (!fontDialog) {
        fontDialog = new FontDialog(this);
        fontDialog->setModal(false);
        connect(fontDialog, &FontDialog::fontChange, this, &MindWidget::currentFontChanged);
        // Fires while the user is still browsing, so the font shows on the canvas at once;
        // fontSelected follows when the choice is confirmed, and the same font may be applied
        // again.
        connect(fontDialog, &QFontDialog::currentFontChanged, this, &MindWidget::currentFontChanged);
        connect(fontDialog, &QFontDialog::fontSelected, this, &MindWidget::currentFontChanged);
    }
    fontDialog->show();
}

void MindWidget::showColor() {
    if (!colorDialog) {
        colorDialog = new QColorDialog(this);
        colorDialog->setModal(false);
        // The colour is applied as it changes in the dialog, without waiting for a confirmation.
        connect(colorDialog, &QColorDialog::currentColorChanged, this, &MindWidget::currentColorChanged);
    }
    colorDialog->show();
    colorDialog->activateWindow();
    colorDialog->raise();
}

void MindWidget::resizeMindDialog(QResizeEvent* event) {
    layout->setContentsMargins(0, 0, 0, 0);
    // The scroll area has a fixed size, so the grid cannot stretch it; it has to follow the dialog
    // by hand, less the height of the title bar.
    scrollArea->setFixedSize(event->size().width(), event->size().height() - TitleHeight);
}

void MindWidget::showBookShelf() { hub->showBookShelf(); }

void MindWidget::mousePressEvent(QMouseEvent* event) {
    if (views) views->mousePressEvent(event);
}
void MindWidget::mouseMoveEvent(QMouseEvent* event) {
    if (views) views->mouseMoveEvent(event);
}
void MindWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (views) views->mouseReleaseEvent(event);
}
void MindWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    if (views) views->mouseDoubleClickEvent(event);
}

void MindWidget::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    QPainter painter(this);
    const PageStyle* style = getCurrentPageStyle();
    // Only the exposed part: the canvas is 5000 pixels square.
    painter.setClipRect(event->rect());
    // White stands in when the theme key has no style.
    painter.fillRect(event->rect(), QColor(style ? pageBackground(*style) : QStringLiteral("#FFFFFF")));
    if (mayPaint && views) views->paint(&painter);
}

// The canvas scrolls by its scroll bars only.
void MindWidget::wheelEvent(QWheelEvent* event) { event->accept(); }
