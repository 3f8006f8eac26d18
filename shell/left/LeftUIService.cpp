/*
 * Builds the left panel and carries out what the user does in it. The guest's parts are made by
 * initLeftWidget, which must run before any call that touches a widget; the signed-in parts and
 * the tree are made on first need. A click sets the selection here and then asks the hub for the
 * books. Changes to categories and book moves run as pool jobs whose signals confirm or undo them.
 * A tree item carries its category id as its type(), categoryItemMap leads from id to item, and an
 * unsaved category stands there under Category::defaultCategoryId.
 */
#include "shell/left/LeftUIService.h"

#include "account/config/UserConfigService.h"
#include "account/job/ReportUserService.h"
#include "account/ui/InvitImageService.h"
#include "app/foundation/pixmap/PixmapService.h"
#include "app/foundation/record/Category.h"
#include "app/foundation/record/FileEntity.h"
#include "app/foundation/record/User.h"
#include "app/foundation/widget/Button.h"
#include "app/foundation/widget/LabelHoverWidget.h"
#include "app/foundation/widget/StyleSheet.h"
#include "app/foundation/widget/Widget.h"
#include "app/foundation/window/FunctionDialog.h"
#include "hub/AppService.h"
#include "hub/MainWindowHandler.h"
#include "hub/Presenter.h"
#include "library/cache/CategoryUIService.h"
#include "library/cache/FileUIService.h"
#include "library/job/BookCategoryService.h"
#include "library/job/CategoryCacheEdit.h"
#include "library/job/CategoryDeleteService.h"
#include "library/job/CategoryModifyService.h"
#include "library/job/CategorySaveService.h"
#include "library/request/FileEntityService.h"
#include "shell/left/TreeWidget.h"
#include "shell/settings/SiteAddress.h"

#include <QAction>
#include <QClipboard>
#include <QColor>
#include <QCursor>
#include <QDebug>
#include <QDesktopServices>
#include <QDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QProgressBar>
#include <QSplitter>
#include <QThreadPool>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace {

// More than a label: adding a child, renaming and deleting recognise the default category by
// comparing an item's text with this name. A change here must match the name the categories are
// stored under, or those refusals stop working.
const QString DefaultCategoryName = QStringLiteral("默认分类");
const QString PlainRowSheet =
    QStringLiteral("QWidget { background:#FAFAFA; border:0px; border-radius:0px; color:#999999; }");
const QString GreenButtonSheet =
    QStringLiteral(" QPushButton { background:#F6F6F6; color:#00C459; border-radius:2px; border: 1px solid #2EBE60; } ");
const QString NameEditorSheet =
    QStringLiteral(" QLineEdit { background-color:#EEEEF3; color:black; border:1px solid #cccccc;  border-radius:0px; } ");

// Making the layout with the row as its parent installs it on the row, which then owns it. Code
// further down fetches it again through row->layout().
QHBoxLayout* rowLayout(QWidget* row, int left, int top, int right, int bottom, int spacing = 0) {
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(left, top, right, bottom);
    layout->setSpacing(spacing);
    return layout;
}

// Text from outside (names, server messages) never renders as markup.
QLabel* plainLabel(QWidget* parent = nullptr) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The parent's category id of an item; the top level's for a top-level item.
int parentIdOf(const QTreeWidgetItem* item) {
    return item->parent() != nullptr ? item->parent()->type() : Category::topCategoryId;
}

}  // namespace

LeftUIService::LeftUIService(AppService* appService, MainWindowHandler* hub)
    : appService(appService), hub(hub), pool(appService->getQThreadPool()), fontName(appService->getFontName()),
      categoryItemMap(new QMap<int, QTreeWidgetItem*>()) {}

// Deletes the map but not the items in it: they belong to the tree, which goes with its parent
// widget.
LeftUIService::~LeftUIService() {
    delete categoryItemMap;
    delete pendingSave;
}

// Without a font name the application's default family stays in use. The size is in pixels, so the
// text keeps its proportion to the rows of fixed pixel height.
QFont LeftUIService::uiFont(int pixelSize) const {
    QFont font;
    if (!fontName.isEmpty()) font.setFamily(fontName);
    font.setPixelSize(pixelSize);
    return font;
}

bool LeftUIService::isGuest() {
    return hub->getUser()->userId == User::NoneLoginUserId;
}

// ---- building -------------------------------------------------------------

QString LeftUIService::panelSheet() {
    return QStringLiteral(
        " QWidget { background:#FAFAFA;  border:0px;  border-radius:0px; border-bottom-left-radius: 5px;  }");
}

QWidget* LeftUIService::initLeftWidget(QSplitter* splitter) {
    leftWidget = new QWidget(splitter);
    leftWidget->setObjectName(QStringLiteral("leftWidget"));
    // Before its parts are built: styled later, every built part is restyled.
    leftWidget->setStyleSheet(panelSheet());
    leftWidget->setMouseTracking(true);
    initLeftUI();
    return leftWidget;
}

void LeftUIService::initLeftUI() {
    // The hub's font name replaces the one taken in the constructor. It must be set before the
    // first part is built, because uiFont reads it for each label and button.
    fontName = hub->getFontName();
    // Each part is made inside its parent: one made apart and then put into
    // the styled panel is restyled with all it holds, its own sheets polished
    // once more.
    userWidget = makeUserBlock();

    expandWidget = new Widget(leftWidget);
    expandWidget->setObjectName(QStringLiteral("expandStrip"));
    expandWidget->setFixedHeight(15);
    expandWidget->setToolTip(QStringLiteral("双击展开收起全部目录"));
    connect(expandWidget, &Widget::doubleClick, this, &LeftUIService::doubleClick);

    treeContainer = new QWidget(leftWidget);
    auto* treeLayout = new QGridLayout(treeContainer);
    treeLayout->setContentsMargins(13, 0, 13, 13);
    treeLayout->setSpacing(0);
    // The tree takes its font from the container as it is made: set on the
    // made tree, the font would walk its viewport, header and scroll bars,
    // each restyled under the panel's sheet.
    treeContainer->setFont(uiFont(13));

    auto* layout = new QGridLayout(leftWidget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Rows 1, 2 and 5 hold the entries and the add button once made.
    layout->addWidget(userWidget, 0, 0);
    layout->addWidget(expandWidget, 3, 0);
    layout->addWidget(treeContainer, 4, 0);
}

// The one list by which login and logout show and hide the signed-in parts, empty until they are
// made. It names storeBar and not storeBarWidget, so the strip around the bar keeps its place for
// a guest. The tree joins the list only once it exists.
QList<QWidget*> LeftUIService::signedInParts() const {
    if (!topWidget) return {};
    QList<QWidget*> parts{topWidget,     nameWidget,      static_cast<QWidget*>(memberLabel),
                          static_cast<QWidget*>(upgradeButton.button), storeBar, storeTextWidget,
                          recentWidget,  defaultWidget,   addCategoryWidget};
    if (categoryTree) parts << categoryTree;
    return parts;
}

QWidget* LeftUIService::makeUserBlock() {
    auto* block = new QWidget(leftWidget);
    block->setObjectName(QStringLiteral("userBlock"));
    auto* grid = new QGridLayout(block);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);

    loginWidget = new QWidget(block);
    loginWidget->setFixedHeight(50);
    QHBoxLayout* login = rowLayout(loginWidget, 0, 20, 0, 0);
    loginButton =
        Button::makeSingleToolButton(QStringLiteral("注册 / 登录"), QString(), QSize(160, 30), uiFont(14), loginWidget);
    loginButton->setObjectName(QStringLiteral("loginButton"));
    login->addWidget(loginButton, 0, Qt::AlignCenter);
    connect(loginButton, &QPushButton::clicked, this, &LeftUIService::showLoginDialog);

    storeBarWidget = new QWidget(block);
    storeBarWidget->setFixedHeight(16);
    rowLayout(storeBarWidget, 13, 0, 13, 0);

    giftWidget = new QWidget(block);
    giftWidget->setFixedHeight(40);
    QHBoxLayout* gift = rowLayout(giftWidget, 1, 1, 1, 1, 20);
    gift->addStretch();
    // Both gift buttons are built alike through pointers to the members, so the loop fills
    // reportButton and invitButton themselves. Object names, texts and connections follow after
    // the loop because they differ.
    for (IconTextButton* made : {&reportButton, &invitButton}) {
        *made = Button::makeRightTextToolButton(QSize(65, 26), QString(), QString(), Qt::AlignLeft, giftWidget);
        made->iconLabel->setFixedSize(13, 13);
        made->iconLabel->setPixmap(PixmapService::makeScaledPixmap(QStringLiteral(":/apppic/apppic/gift.png"), QSize(13, 13)));
        made->textLabel->setFont(uiFont(12));
        made->textLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        gift->addWidget(made->button, 0, Qt::AlignVCenter);
    }
    gift->addStretch();
    reportButton.button->setObjectName(QStringLiteral("reportButton"));
    reportButton.textLabel->setText(QStringLiteral("签到有礼"));
    invitButton.button->setObjectName(QStringLiteral("invitButton"));
    invitButton.textLabel->setText(QStringLiteral("邀请有礼"));
    connect(reportButton.button, &QPushButton::clicked, this, &LeftUIService::reportGift);
    connect(invitButton.button, &QPushButton::clicked, this, &LeftUIService::invitUser);

    // Rows 0, 1 and 4 hold the signed-in user's rows once made.
    grid->addWidget(loginWidget, 2, 0, Qt::AlignHCenter);
    grid->addWidget(storeBarWidget, 3, 0, Qt::AlignBottom);
    grid->addWidget(giftWidget, 5, 0, Qt::AlignTop);
    return block;
}

// Builds the signed-in rows once; topWidget, the first one made, marks that it has happened. The
// member, storage and entry updates call this too, so their labels exist whichever of them comes
// first, even before toLoginUI. Building does not show anything.
void LeftUIService::makeSignedInParts() {
    if (topWidget) return;
    topWidget = new QWidget(userWidget);
    topWidget->setFixedHeight(20);
    QHBoxLayout* top = rowLayout(topWidget, 13, 10, 13, 0);
    top->addStretch();
    const QString indicator = QStringLiteral(":/apppic/apppic/willShowIndicate.png");
    IconButton exit = Button::makeButton(indicator, QStringLiteral("exitIndicator"), QString(), topWidget);
    top->addWidget(exit.button);
    connect(exit.button, &QPushButton::clicked, this, &LeftUIService::showExit);

    nameWidget = new QWidget(userWidget);
    nameWidget->setFixedHeight(30);
    QHBoxLayout* name = rowLayout(nameWidget, 13, 10, 13, 0, 5);
    nameLabel = plainLabel(nameWidget);
    nameLabel->setObjectName(QStringLiteral("nameLabel"));
    nameLabel->setFont(uiFont(18));
    name->addWidget(nameLabel);
    name->addStretch();
    memberLabel = plainLabel(nameWidget);
    memberLabel->setObjectName(QStringLiteral("memberLabel"));
    memberLabel->setFont(uiFont(11));
    memberLabel->setAlignment(Qt::AlignRight | Qt::AlignBottom);
    name->addWidget(memberLabel, 0, Qt::AlignRight);
    upgradeButton = Button::makeToolButton(QSize(60, 16), QStringLiteral("upgradeButton"), QString(), nameWidget);
    upgradeButton.label->setText(QStringLiteral("升级会员"));
    // Small enough for its four characters to fit the 60 pixels.
    upgradeButton.label->setFont(uiFont(11));
    upgradeButton.label->setAlignment(Qt::AlignCenter);
    upgradeButton.button->setStyleSheet(
        QStringLiteral(" QPushButton { background:#FCC015; color:#FFF; border-radius:4px; } "));
    upgradeButton.label->setStyleSheet(QStringLiteral(" QLabel { background:#FCC015; color:#FFF; border-radius:4px; } "));
    name->addWidget(upgradeButton.button, 0, Qt::AlignRight | Qt::AlignBottom);
    connect(upgradeButton.button, &QPushButton::clicked, this, &LeftUIService::buyStore);

    // The cast is right only because rowLayout gave this widget a QHBoxLayout. The casts to
    // QGridLayout below rest in the same way on makeUserBlock and initLeftUI; a change of layout
    // there must be followed here.
    auto* bar = static_cast<QHBoxLayout*>(storeBarWidget->layout());
    storeBar = new QProgressBar(storeBarWidget);
    storeBar->setObjectName(QStringLiteral("storeBar"));
    storeBar->setOrientation(Qt::Horizontal);
    storeBar->setMinimum(0);
    storeBar->reset();
    storeBar->setAlignment(Qt::AlignVCenter);
    storeBar->setTextVisible(false);
    storeBar->setFixedHeight(12);
    storeBar->setInvertedAppearance(false);
    bar->addWidget(storeBar);

    storeTextWidget = new QWidget(userWidget);
    storeTextWidget->setFixedHeight(15);
    QHBoxLayout* storeText = rowLayout(storeTextWidget, 13, 0, 13, 0);
    storeLabel = plainLabel(storeTextWidget);
    storeLabel->setObjectName(QStringLiteral("storeLabel"));
    storeLabel->setFont(uiFont(10));
    storeText->addWidget(storeLabel);
    storeText->addStretch();

    auto* block = static_cast<QGridLayout*>(userWidget->layout());
    block->addWidget(topWidget, 0, 0);
    block->addWidget(nameWidget, 1, 0);
    block->addWidget(storeTextWidget, 4, 0, Qt::AlignTop);

    recentWidget = makeEntryRow(&recentEntry, QStringLiteral("最近阅读"), QStringLiteral("点击显示最近阅读的电子书"),
                                QStringLiteral(":/apppic/apppic/recentlyIcon.png"));
    recentEntry.button->setObjectName(QStringLiteral("recentEntry"));
    // The hover colour is set by hand through enter and leave, because the label's sheet also has
    // to show whether the entry is selected.
    connect(recentEntry.textLabel, &LabelHoverWidget::enter, this, &LeftUIService::recentReaderTextEnter);
    connect(recentEntry.textLabel, &LabelHoverWidget::leave, this, &LeftUIService::recentReaderTextLeave);
    connect(recentEntry.button, &QPushButton::clicked, this, &LeftUIService::showUserRecentBookShelf);

    defaultWidget = makeEntryRow(&defaultEntry, DefaultCategoryName, QString(),
                                 QStringLiteral(":/apppic/apppic/defaultCategory.png"));
    defaultEntry.button->setObjectName(QStringLiteral("defaultEntry"));
    connect(defaultEntry.textLabel, &LabelHoverWidget::enter, this, &LeftUIService::defaultCategoryReaderTextEnter);
    connect(defaultEntry.textLabel, &LabelHoverWidget::leave, this, &LeftUIService::defaultCategoryReaderTextLeave);
    connect(defaultEntry.button, &QPushButton::clicked, this, &LeftUIService::showUserDefaultCategoryBookShelf);

    addCategoryWidget = new QWidget(leftWidget);
    addCategoryWidget->setMinimumHeight(50);
    QHBoxLayout* addLayout = rowLayout(addCategoryWidget, 10, 10, 10, 10, 10);
    addCategoryBtn = Button::makeSingleToolButton(QStringLiteral("添加分类"), QString(), QSize(150, 30), addCategoryWidget);
    addCategoryBtn->setObjectName(QStringLiteral("addCategoryButton"));
    addLayout->addWidget(addCategoryBtn, 0, Qt::AlignCenter);
    connect(addCategoryBtn, &QPushButton::clicked, this, &LeftUIService::addCategoryButton);

    auto* layout = static_cast<QGridLayout*>(leftWidget->layout());
    layout->addWidget(recentWidget, 1, 0);
    layout->addWidget(defaultWidget, 2, 0);
    layout->addWidget(addCategoryWidget, 5, 0);

    nameWidget->setStyleSheet(PlainRowSheet);
    nameLabel->setStyleSheet(QStringLiteral("QWidget { background:#FAFAFA; border:0px; border-radius:0px; color:#202020; }"));
    addCategoryBtn->setStyleSheet(GreenButtonSheet);
    storeBar->setStyleSheet(QStringLiteral(
        "QProgressBar { background:#FAFAFA; border-radius:6px; border: 1px solid #2EBE60; padding:0px; color:#313131; "
        "text-align:center; }QProgressBar::chunk{background:qlineargradient(spread:pad,x1:0,y1:0,x2:1,y2:0,stop:0 "
        "#2FAD66,stop:1 #9DE686); border-radius:5px; }"));
    storeTextWidget->setStyleSheet(
        QStringLiteral(" QWidget { background:#FAFAFA; border-bottom:0px solid #cccccc;  border-radius:0px; } "));
    storeLabel->setStyleSheet(PlainRowSheet);
    const QString entryButton = QStringLiteral(" QWidget { background:#FAFAFA; border:0px; border-radius:0px; }");
    recentEntry.button->setStyleSheet(entryButton);
    defaultEntry.button->setStyleSheet(entryButton);
    recentWidget->setStyleSheet(QStringLiteral(
        " QWidget { background:#FAFAFA;  border:0px;  border-bottom:1px solid #cccccc;  border-radius:0px; }"));
    defaultWidget->setStyleSheet(QStringLiteral(
        " QWidget { background:#FAFAFA;  border:0px;  border-bottom:1px solid #cccccc; border-radius:0px; }"));
    addCategoryWidget->setStyleSheet(QStringLiteral(
        " QWidget { background:#EEEEF3;  border:0px;  border-top:1px solid #cccccc;  border-radius:0px; "
        "border-bottom-left-radius: 5px; }"));
    // Hidden explicitly, so that neither the layouts nor a later show of the panel brings these
    // rows up for a guest. toLoginUI shows them.
    for (QWidget* part : signedInParts()) part->hide();
}

// Fills the caller's entry with the new button, icon and label and returns the row around them.
// The caller keeps the entry for later restyling and has to place the row in the panel's layout
// itself.
QWidget* LeftUIService::makeEntryRow(IconTextButton* entry, const QString& text, const QString& toolTip,
                                     const QString& picture) {
    auto* row = new QWidget(leftWidget);
    row->setFixedHeight(40);
    QHBoxLayout* layout = rowLayout(row, 13, 13, 13, 13);
    *entry = Button::makeRightTextToolButton(QSize(300, 20), QString(), toolTip, Qt::AlignLeft, row);
    entry->iconLabel->setFixedSize(18, 18);
    entry->iconLabel->setPixmap(PixmapService::makeScaledPixmap(picture, QSize(18, 18)));
    entry->textLabel->setFixedSize(300, 20);
    entry->textLabel->setFont(uiFont(15));
    entry->textLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    entry->textLabel->setText(text);
    layout->addWidget(entry->button, 0, Qt::AlignLeft);
    return row;
}

// The way to reach the tree when it is needed: the first call builds it together with the name
// editor, later calls return the same one. Code that must not create it, such as clearCategoryUI
// and getCurrentCategoryId, tests categoryTree directly.
TreeWidget* LeftUIService::tree() {
    if (categoryTree) return categoryTree;
    // Hidden until shown with the signed-in parts, in the look updateTheme
    // chose.
    categoryTree = new TreeWidget(this, treeContainer);
    categoryTree->hide();
    categoryTree->setObjectName(QStringLiteral("categoryTree"));
    categoryTree->setAnimated(true);
    categoryTree->setFrameStyle(QFrame::NoFrame);
    categoryTree->setFocusPolicy(Qt::NoFocus);
    categoryTree->setRootIsDecorated(true);
    categoryTree->setContentsMargins(0, 0, 0, 0);
    categoryTree->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    categoryTree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    categoryTree->setHeaderHidden(true);
    connect(categoryTree, &QTreeWidget::itemDoubleClicked, this, &LeftUIService::categoryModify);
    connect(categoryTree, &QTreeWidget::currentItemChanged, this, &LeftUIService::categoryCurrentItemChanged);
    connect(categoryTree, &QTreeWidget::itemPressed, this, &LeftUIService::itemPressedSlot);

    // The editor floats over the rows as a child of the tree, outside any layout. Its position
    // comes from visualItemRect, which counts from the viewport; with no frame, no header and no
    // margins the viewport and the tree share one origin.
    categoryNameEdit = new QLineEdit(categoryTree);
    categoryNameEdit->setObjectName(QStringLiteral("categoryNameEdit"));
    categoryNameEdit->hide();
    // Enter in a QLineEdit emits returnPressed and then editingFinished, while a loss of focus
    // emits editingFinished alone. Both slots go through startCommit, which lets one of them
    // commit.
    connect(categoryNameEdit, &QLineEdit::returnPressed, this, &LeftUIService::categoryEditingReturned);
    connect(categoryNameEdit, &QLineEdit::editingFinished, this, &LeftUIService::categoryEditingFinished);
    static_cast<QGridLayout*>(treeContainer->layout())->addWidget(categoryTree, 0, 0);
    // The style strings are empty if updateTheme has not run yet; it then styles the finished tree
    // itself.
    categoryTree->setStyleSheet(treeStyle + tooltipStyle);
    categoryNameEdit->setStyleSheet(NameEditorSheet);
    return categoryTree;
}

// Goes through tree() because the editor is made with it, so the result is never null.
QLineEdit* LeftUIService::nameEditor() {
    tree();
    return categoryNameEdit;
}

// Needs the widgets of initLeftWidget. Besides styling what exists, it sets the style strings that
// markEntries, the hover slots and tree() use later, so it should run before the entries are first
// marked.
void LeftUIService::updateTheme() {
    StyleSheet::apply(leftWidget, panelSheet());
    for (QWidget* row : {loginWidget, storeBarWidget}) row->setStyleSheet(PlainRowSheet);
    loginButton->setStyleSheet(GreenButtonSheet);
    const QString giftText = QStringLiteral(" QWidget { background:#FAFAFA; border:0px; border-radius:0px; color:#E02020; }");
    reportButton.textLabel->setStyleSheet(giftText);
    invitButton.textLabel->setStyleSheet(giftText);
    giftWidget->setStyleSheet(
        QStringLiteral(" QWidget { background:#FAFAFA; border-bottom:1px solid #cccccc;  border-radius:0px; } "));

    tooltipStyle = QStringLiteral("QToolTip { border:1px solid #f2c769; background-color:#ffffff; color:#030303; } ");
    entryStyle = QStringLiteral(" QLabel { background:#FAFAFA;  border:none; color: #454546; }  QLabel::hover { "
                                "background:#FAFAFA;  color:#2EBE60 }") +
                 tooltipStyle;
    entrySelectedStyle = QStringLiteral(" QLabel { background:#FAFAFA; border:none; color: #2EBE60; } ") + tooltipStyle;
    treeStyle = QStringLiteral(
        "QTreeWidget { background-color:#f8f8fa; border:none; color:#0B112A; } "
        "QTreeWidget::item { height:30px; border-bottom:0px solid #CCCCCC; } "
        "QTreeWidget::item:selected { background-color:#f8f8fa; color:#2EBE60; } "
        "QTreeWidget::item:hover { background-color:#f8f8fa; color:#2EBE60; } "
        "QTreeView::branch:closed:has-children { image:url(:/apppic/apppic/categoryClose.png); } "
        "QTreeView::branch:open:has-children { image:url(:/apppic/apppic/categoryOpen.png); } "
        "QTreeView::branch:selected { background-color:#f8f8fa; border-bottom:0px solid #CCCCCC; } "
        "QTreeView::branch { background-color:#f8f8fa; border-bottom:0px solid #CCCCCC; } "
        "QTreeView::branch:hover { background-color:#f8f8fa; color:#000000; } ");
    treeContainer->setStyleSheet(QStringLiteral(" QWidget { background-color: #f8f8fa; } "));
    // The tree may not exist yet, and a change of theme is no reason to build it.
    if (categoryTree) {
        categoryTree->setStyleSheet(treeStyle + tooltipStyle);
        categoryNameEdit->setStyleSheet(NameEditorSheet);
    }
}

// ---- layouts and figures --------------------------------------------------

void LeftUIService::toLoginUI() {
    // Both calls come before the list is shown: signedInParts is empty without the rows and leaves
    // the tree out while it is not made.
    makeSignedInParts();
    tree();
    // The visible rows need 20 + 30 + 16 + 15 + 40 = 121 pixels, which fit in 130. For a guest the
    // login row, the bar's strip and the gift row need 50 + 16 + 40 = 106, and toUnLoginUI sets
    // 110. A new row or another row height means new figures here.
    userWidget->setFixedHeight(130);
    loginWidget->hide();
    nameLabel->setText(hub->getUser()->nickName);
    nameLabel->show();
    for (QWidget* part : signedInParts()) part->show();
    initCategoryUI();
}

// Only changes what is visible. The tree keeps its items and the caches their content until
// clear() is called.
void LeftUIService::toUnLoginUI() {
    loginWidget->show();
    for (QWidget* part : signedInParts()) part->hide();
    userWidget->setFixedHeight(110);
}

// Ids 3 and 2 have names of their own; whatever else arrives is shown as the free membership.
void LeftUIService::updateUserMember() {
    makeSignedInParts();
    switch (hub->getUser()->memberId) {
    case 3:
        memberLabel->setText(QStringLiteral("金牌会员使用中"));
        break;
    case 2:
        memberLabel->setText(QStringLiteral("标准会员使用中"));
        break;
    default:
        memberLabel->setText(QStringLiteral("免费会员使用中"));
    }
}

// Divides the sizes by 2 to the power 20 and drops the fraction. The total picks the unit for both
// figures: 5368709120 gives 5120, which is above 1023, so with 1610612736 used the label reads
// "1.50/5.00G". A total of 512 with 100 used reads "100/512M".
void LeftUIService::updateUserStoreInfo() {
    makeSignedInParts();
    const User* user = hub->getUser();
    const int totalMiB = static_cast<int>(std::ldexp(static_cast<double>(user->totalSize), -20));
    const int usedMiB = static_cast<int>(std::ldexp(static_cast<double>(user->usedSize), -20));
    if (totalMiB > 1023) {
        const float usedGiB = std::ldexp(static_cast<float>(usedMiB), -10);
        const float totalGiB = std::ldexp(static_cast<float>(totalMiB), -10);
        storeLabel->setText(tr("%1/%2G").arg(usedGiB, 0, 'f', 2).arg(totalGiB, 0, 'f', 2));
    } else {
        storeLabel->setText(tr("%1/%2M").arg(usedMiB).arg(totalMiB));
    }
    // The range has to come first: QProgressBar ignores a value outside its range, so with its
    // initial maximum of 100 a value of 1536 would be lost.
    storeBar->setRange(0, totalMiB);
    storeBar->setValue(usedMiB);
}

// ---- the two entries ------------------------------------------------------

void LeftUIService::markEntries(bool recent, bool defaultCategory) {
    // The one place that changes the two flags, always together with the labels that show them.
    // Passing false twice leaves neither entry selected, as itemPressedSlot does when a category
    // takes over the selection.
    makeSignedInParts();
    recentReadSelected = recent;
    defaultCategorySelected = defaultCategory;
    recentEntry.textLabel->setStyleSheet(recent ? entrySelectedStyle : entryStyle);
    defaultEntry.textLabel->setStyleSheet(defaultCategory ? entrySelectedStyle : entryStyle);
}

// At most one entry is selected: selecting one unselects the other.
void LeftUIService::setRecentReadSelected(bool selected) {
    // Selecting this entry clears the other; unselecting it leaves the other as it was. With the
    // default entry selected, a call with false therefore changes nothing.
    markEntries(selected, !selected && defaultCategorySelected);
}

void LeftUIService::setDefaultCategorySelected(bool selected) {
    markEntries(!selected && recentReadSelected, selected);
}

bool LeftUIService::recentReadISSelected() const { return recentReadSelected; }

bool LeftUIService::defaultCategoryISSelected() const { return defaultCategorySelected; }

int LeftUIService::getDefautCategoryId() const { return Category::defaultCategoryId; }

void LeftUIService::showUserRecentBookShelf() {
    markEntries(true, false);
    // Clearing the current item makes getCurrentCategoryId return -1, so an entry and a category
    // are not both selected. It can also fire categoryCurrentItemChanged, which hides an open name
    // editor. The hub is asked last and finds the new selection in place.
    tree()->setCurrentItem(nullptr);
    hub->showUserRecentBookShelf();
}

void LeftUIService::showUserDefaultCategoryBookShelf() {
    markEntries(false, true);
    tree()->setCurrentItem(nullptr);
    hub->showDefaultCategoryBooks();
}

// Hovering borrows the selected look without touching the flag, so leaving can work out from the
// flag which look to restore.
void LeftUIService::recentReaderTextEnter(QString, qint64, QWidget*, QEvent*) {
    recentEntry.textLabel->setStyleSheet(entrySelectedStyle);
}

void LeftUIService::recentReaderTextLeave(QString, qint64, QWidget*, QEvent*) {
    recentEntry.textLabel->setStyleSheet(recentReadSelected ? entrySelectedStyle : entryStyle);
}

void LeftUIService::defaultCategoryReaderTextEnter(QString, qint64, QWidget*, QEvent*) {
    defaultEntry.textLabel->setStyleSheet(entrySelectedStyle);
}

void LeftUIService::defaultCategoryReaderTextLeave(QString, qint64, QWidget*, QEvent*) {
    defaultEntry.textLabel->setStyleSheet(defaultCategorySelected ? entrySelectedStyle : entryStyle);
}

// ---- user block -----------------------------------------------------------

void LeftUIService::showExit() { hub->exitUser(QCursor::pos() + QPoint(-60, 10)); }

void LeftUIService::showLoginDialog() { hub->showLoginDialog(); }

void LeftUIService::buyStore() {
    QUrl url = SiteAddress::page(QStringLiteral("/cloud_storage.html"));
    // The web token signs the user in on the site: it travels only inside
    // an encrypted address, or to this machine, and is never logged.
    const bool loopback = QHostAddress(url.host()).isLoopback() || url.host() == QLatin1String("localhost");
    // page returns an empty address when the site is not configured properly. An https address
    // passes, and so does plain http to a loopback address; plain http to another host is refused.
    // "localhost" is compared by name above because QHostAddress only parses numeric addresses.
    if (url.isEmpty() || (url.scheme() != QLatin1String("https") && !loopback)) {
        qWarning() << "LeftUIService::buyStore: the site address is not https; the storage page stays closed";
        return;
    }
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("ut"), hub->getUser()->webToken);
    url.setQuery(query);
    QDesktopServices::openUrl(url);
}

void LeftUIService::reportGift() {
    User* user = hub->getUser();
    // A guest has no account to report for, so the login dialog follows the message and no request
    // is made.
    if (user->userId == User::NoneLoginUserId) {
        hub->showMessage(QStringLiteral("登录/注册后才可以签到"));
        hub->showLoginDialog();
        return;
    }
    // The request layer deletes the service after its report.
    auto* report = new ReportUserService(user->userToken);
    connect(report, &ReportUserService::success, this, &LeftUIService::reportUserSuccess);
    connect(report, &ReportUserService::fail, this, &LeftUIService::reportUserFail);
    report->report();
}

void LeftUIService::reportUserSuccess(QString message) {
    // The content is made without a parent and handed to the hub for display. The message goes
    // through plainLabel, so markup in it shows as text.
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("reportFinish"));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* picture = new QLabel;
    picture->setPixmap(QPixmap(QStringLiteral(":/apppic/apppic/reportFinish.png")));
    layout->addWidget(picture, 0, Qt::AlignHCenter);
    QLabel* text = plainLabel();
    text->setText(message);
    layout->addWidget(text, 0, Qt::AlignHCenter);
    hub->showMessage(content);
}

void LeftUIService::reportUserFail(QString message) { hub->showMessage(message); }

void LeftUIService::invitUser() {
    User* user = hub->getUser();
    if (user->userId == User::NoneLoginUserId) {
        hub->showMessage(QStringLiteral("登录/注册后可以邀请好友\n\n 邀请好友注册, 获取更多云端存储空间 !! "));
        hub->showLoginDialog();
        return;
    }
    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(5);
    // The dialog's holder is a local object, so the widgets added to its layout are only to be
    // used within this call.
    FunctionDialog holder;
    holder.make(layout, QStringLiteral(" QWidget { background:#CCCCCC;  border:0px;  border-radius:0px; }"), nullptr);

    IconButton close = Button::makeButton(QStringLiteral(":/reader/reader/windows_close_1.png"),
                                          QStringLiteral("invitClose"), QString());
    close.label->setStyleSheet(QStringLiteral("QLabel { background:transparent;  } "));
    close.button->setStyleSheet(QStringLiteral("QPushButton { background:transparent;  } "));
    layout->addWidget(close.button, 0, Qt::AlignRight | Qt::AlignTop);
    connect(close.button, &QPushButton::clicked, holder.getDialog(), &QDialog::accept);

    QLabel* text = plainLabel();
    text->setFixedHeight(90);
    text->setStyleSheet(QStringLiteral("QLabel { background:transparent; color:#212121; } "));
    text->setFont(uiFont(15));
    text->setText(user->inviteDesc + QStringLiteral("\n\n图片已复制，发给好友一起阅读 "));
    layout->addWidget(text, 0, Qt::AlignLeft | Qt::AlignHCenter | Qt::AlignVCenter);

    InvitImageService painter(QStringLiteral(":/reader/reader/invt.png"), QStringLiteral(":/apppic/apppic/QR.jpg"), user);
    // The returned image is a raw pointer that this method must free, hence the unique_ptr. The
    // clipboard receives it at full size before the dialog opens, since the dialog's text says
    // that it has been copied.
    const std::unique_ptr<QImage> image(painter.makeInvtImage(uiFont(45), uiFont(35)));
    QGuiApplication::clipboard()->setImage(*image);
    auto* shown = new QLabel;
    shown->setObjectName(QStringLiteral("invitImage"));
    // The dialog shows a copy at a third of each side, 900 by 1200 becoming 300 by 400. Both sides
    // are divided alike, so ignoring the aspect ratio does not distort it.
    shown->setPixmap(QPixmap::fromImage(image->scaled(image->width() / 3, image->height() / 3, Qt::IgnoreAspectRatio,
                                                      Qt::SmoothTransformation)));
    layout->addWidget(shown);

    // Without a current presenter no dialog appears, though the image is on the clipboard already.
    if (Presenter* presenter = Presenter::current()) presenter->run(holder.getDialog());
}

void LeftUIService::addCategoryButton() { hub->showMessage(QStringLiteral("左边空白区点右键，创建分类")); }

// ---- the tree -------------------------------------------------------------

QTreeWidgetItem* LeftUIService::makeCategoryItem(const Category* category, QTreeWidgetItem* parent) {
    // The category id is given as the item's type, and the other methods read it back with type().
    // A null parent makes a top-level item. The item is also entered in the map, so it has to be
    // taken out there before it is deleted.
    auto* item = parent != nullptr ? new QTreeWidgetItem(parent, QStringList(category->categoryName), category->categoryId)
                                   : new QTreeWidgetItem(tree(), QStringList(category->categoryName),
                                                         category->categoryId);
    resumeTreeWidgetItemHoverStyle(item);
    categoryItemMap->insert(category->categoryId, item);
    return item;
}

// Builds up to three levels from the cached groups, which map a parent id to its children. It only
// adds items: a tree that already has some must go through clearCategoryUI first, or its
// categories appear twice. Without a cached top level it does nothing.
void LeftUIService::initCategoryUI() {
    const QList<Category*>* top = CategoryUIService::CategoryGroupMap->value(Category::topCategoryId);
    if (top == nullptr) return;
    tree()->setAcceptDrops(true);
    // An id without a group gives an empty list, so the nested loops need no null test. The list
    // is returned by value, but the categories in it still belong to the cache.
    const auto children = [](int id) {
        const QList<Category*>* list = CategoryUIService::CategoryGroupMap->value(id);
        return list != nullptr ? *list : QList<Category*>();
    };
    for (const Category* first : *top) {
        // This category gets no item, and its children are skipped along with it.
        if (first->categoryId == Category::SystemDefaultCategoryId) continue;
        QTreeWidgetItem* firstItem = makeCategoryItem(first, nullptr);
        firstItem->setToolTip(0, first->categoryName != DefaultCategoryName ? QStringLiteral("右键或双击可修改分类,")
                                                                            : QStringLiteral("默认分类不能修改"));
        for (const Category* second : children(first->categoryId)) {
            QTreeWidgetItem* secondItem = makeCategoryItem(second, firstItem);
            for (const Category* third : children(second->categoryId)) makeCategoryItem(third, secondItem);
        }
    }
    tree()->collapseAll();
}

void LeftUIService::clearCategoryUI() {
    if (categoryTree) {
        // Hidden before the items go: the loss of focus that follows finds a hidden editor, and
        // startCommit refuses to commit into a tree that is being emptied.
        categoryNameEdit->hide();
        categoryTree->clear();
    }
    // clear() has deleted the items, so the pointers left in the map must not be used again.
    categoryItemMap->clear();
}

void LeftUIService::clear() {
    clearCategoryUI();
    CategoryUIService::clear();
}

// Gives -1 when no item is current or the tree was never made. An item whose id is not in the
// category cache, such as a placeholder still being named, counts as the default category.
int LeftUIService::getCurrentCategoryId() const {
    const QTreeWidgetItem* current = categoryTree ? categoryTree->currentItem() : nullptr;
    if (current == nullptr) return -1;
    return CategoryUIService::CategoryMap->contains(current->type()) ? current->type() : Category::defaultCategoryId;
}

// Enlarges the item's text to 25 pixels, against the 14 that resumeTreeWidgetItemHoverStyle puts
// back. Both accept null, so a caller need not test whether there is an item under the pointer.
void LeftUIService::setTreeWidgetItemHoverStyle(QTreeWidgetItem* item) {
    if (item != nullptr) item->setFont(0, uiFont(25));
}

void LeftUIService::resumeTreeWidgetItemHoverStyle(QTreeWidgetItem* item) {
    if (item != nullptr) item->setFont(0, uiFont(14));
}

// Switches by its own flag and not by the state of the tree, so branches opened one at a time do
// not affect which way the next double click goes.
void LeftUIService::doubleClick(QString, qint64, QWidget*, QMouseEvent*) {
    if (expandedAll)
        tree()->collapseAll();
    else
        tree()->expandAll();
    expandedAll = !expandedAll;
}

void LeftUIService::itemPressedSlot(QTreeWidgetItem* item, int) {
    if (item == nullptr) return;
    // A press anywhere on the row opens or closes a category with children, not just one on its
    // arrow.
    if (item->childCount() > 0) item->setExpanded(!item->isExpanded());
    markEntries(false, false);
    tree()->setStyleSheet(treeStyle + tooltipStyle);
    hub->showUserFileShelf(item->type());
}

// Shows the books of the tree's current item; the item passed in is not used, and nothing happens
// when there is no current one.
void LeftUIService::categoryItemClicked(QTreeWidgetItem*, int) {
    if (QTreeWidgetItem* current = tree()->currentItem()) hub->showUserFileShelf(current->type());
}

void LeftUIService::categoryCurrentItemChanged(QTreeWidgetItem*, QTreeWidgetItem* previous) {
    // When the text of the item being left equals a cached sibling's name, the item gets its own
    // cached name back. An unchanged item matches itself, so it is set to the text it already has;
    // an item carrying another sibling's name loses it.
    if (previous != nullptr && checkCategoryName(parentIdOf(previous), previous->text(0))) {
        if (previous->type() == Category::defaultCategoryId && categoryItemMap->contains(Category::defaultCategoryId))
            return;
        if (const Category* stored = CategoryUIService::CategoryMap->value(previous->type()))
            previous->setText(0, stored->categoryName);
    }
    nameEditor()->hide();
}

void LeftUIService::rightClickedBookTreeBlankAreaCallBack(QTreeWidgetItem* item) {
    if (appService->getUserConfigService()->getUserExitStatus() || isGuest()) {
        hub->showMessage(QStringLiteral("请您先登录!!"));
        return;
    }
    // -1 stands for the empty area, where no item was hit. It reaches bookCategoryContextMenu as
    // the data of the chosen action.
    const int id = item != nullptr ? item->type() : -1;
    // The menu is made once and kept. Object names tell the three actions apart in the shared
    // slot, so a name changed here has to change in bookCategoryContextMenu as well.
    if (categoryMenu == nullptr) {
        categoryMenu = new QMenu(tree());
        categoryMenu->setObjectName(QStringLiteral("categoryMenu"));
        const auto makeAction = [this](const char* text, const QString& name) {
            auto* action = new QAction(tr(text), tree());
            action->setObjectName(name);
            connect(action, &QAction::triggered, this, &LeftUIService::bookCategoryContextMenu);
            return action;
        };
        addAction = makeAction("添加分类", QStringLiteral("add"));
        modifyAction = makeAction("修改分类", QStringLiteral("modify"));
        deleteAction = makeAction("删除分类", QStringLiteral("delete"));
        separatorAction = new QAction(this);
        separatorAction->setSeparator(true);
        categoryMenu->setStyleSheet(QStringLiteral(
            "QMenu { background-color:white; border:1px solid white; } "
            "QMenu::item { background-color:transparent; color:black; padding:8px 32px; margin:0px 8px; } "
            "QMenu::item:selected { background-color:#2EBE60; }"));
        categoryMenu->addAction(addAction);
    }
    for (QAction* action : {addAction, modifyAction, deleteAction}) action->setData(id);
    // All three are taken out and then put back behind "add" when an item was hit, so they neither
    // pile up nor change their order from one opening to the next. On the empty area just "add" is
    // left.
    for (QAction* action : {modifyAction, separatorAction, deleteAction}) categoryMenu->removeAction(action);
    if (id != -1) categoryMenu->addActions({modifyAction, separatorAction, deleteAction});
    categoryMenu->exec(QCursor::pos());
}

void LeftUIService::bookCategoryContextMenu() {
    const auto* action = qobject_cast<QAction*>(sender());
    if (action == nullptr) return;
    const QString choice = action->objectName();
    const int id = action->data().toInt();
    // Without an item only adding makes sense, and the new category goes to the top level.
    if (id == -1) {
        qDebug() << "categoryId == -1";
        if (choice == QLatin1String("add")) categoryTopAddUI();
        return;
    }
    // The item is looked up by id at this moment and not kept in the action, since the tree may
    // have been rebuilt after the action was given its data; an id that is gone ends the call.
    QTreeWidgetItem* item = categoryItemMap->value(id);
    if (item == nullptr) return;
    if (choice == QLatin1String("add"))
        categoryAddUI(item);
    else if (choice == QLatin1String("modify"))
        categoryModify(item, 0);
    else if (choice == QLatin1String("delete"))
        categoryDelete(item);
}

void LeftUIService::clickedBookTreeBlankAreaCallBack() {
    if (appService->getUserConfigService()->getUserExitStatus() || isGuest()) {
        hub->showMessage(QStringLiteral("请您先登录!!"));
        return;
    }
    // The tree takes no focus, so a click on its empty area need not end the edit in the focused
    // editor; it is committed from here. The flag is set before the handler runs because the
    // handler expects the commit to be claimed already.
    if (nameEditor()->isVisible() && !categoryEditing) {
        categoryEditing = true;
        categoryEditHandler();
    }
}

// ---- moving a book --------------------------------------------------------

void LeftUIService::changeBookCategory(int bookId, int categoryId) {
    // Moves the book in the caches and the table at once and only then sends the change to the
    // server. pendingMoves keeps what bookCategoryFail needs to put it back. An unknown book, or
    // one already in that category, is left alone.
    FileEntity* book = FileUIService::FileEBookMap->value(bookId);
    if (book == nullptr || book->categoryId == categoryId) return;
    const int oldCategoryId = book->categoryId;
    // Stays -1 when the book is not in its old group; a failed move then puts it at the front.
    int oldIndex = -1;
    if (QList<FileEntity*>* oldGroup = FileUIService::FileEBookCategoryGroupMap->value(oldCategoryId)) {
        oldIndex = oldGroup->indexOf(book);
        if (oldIndex >= 0) oldGroup->removeAt(oldIndex);
    }
    // A reference into the map: for a category without a group, operator[] inserts a null entry,
    // and the assignment on the next line fills that same entry.
    QList<FileEntity*>*& newGroup = (*FileUIService::FileEBookCategoryGroupMap)[categoryId];
    if (newGroup == nullptr) newGroup = new QList<FileEntity*>();
    newGroup->prepend(book);
    book->categoryId = categoryId;
    FileEntityService::updateBook(book);
    // Recorded and connected before the job starts, because a pool thread may finish it at once.
    pendingMoves.insert(book, {bookId, oldCategoryId, oldIndex});

    auto* job = new BookCategoryService(hub->getUser(), book, oldCategoryId);
    connect(job, &BookCategoryService::finish, this, &LeftUIService::bookCategoryFinish);
    connect(job, &BookCategoryService::fail, this, &LeftUIService::bookCategoryFail);
    pool->start(job);
    hub->startLoading();
}

void LeftUIService::bookCategoryFinish(FileEntity* book, int oldCategoryId) {
    // The move stands, so its undo record goes. The shelf shown next is that of the category the
    // book left.
    pendingMoves.remove(book);
    hub->stopLoading();
    hub->showUserFileShelf(oldCategoryId);
}

void LeftUIService::bookCategoryFail(FileEntity* book, QString message) {
    hub->stopLoading();
    // The server kept the old category: so do the caches and the table,
    // unless a sync has replaced the book meanwhile.
    const auto pending = pendingMoves.find(book);
    const bool known = pending != pendingMoves.end();
    // The id comes from the record and not from the book, since the book may have been freed by
    // now. The pointer is only compared until the cache confirms that it still holds this very
    // object.
    const PendingMove move = known ? *pending : PendingMove{};
    if (known) pendingMoves.erase(pending);
    if (known && FileUIService::FileEBookMap->value(move.bookId) == book) {
        if (QList<FileEntity*>* group = FileUIService::FileEBookCategoryGroupMap->value(book->categoryId))
            group->removeOne(book);
        QList<FileEntity*>*& oldGroup = (*FileUIService::FileEBookCategoryGroupMap)[move.oldCategoryId];
        if (oldGroup == nullptr) oldGroup = new QList<FileEntity*>();
        // The group may have shrunk meanwhile: a book that stood at index 3 goes to index 2 when
        // two books are left, which is the end of the list.
        oldGroup->insert(move.oldIndex >= 0 ? qMin(move.oldIndex, oldGroup->size()) : 0, book);
        book->categoryId = move.oldCategoryId;
        FileEntityService::updateBook(book);
    }
    hub->showMessage(message);
}

// ---- category editing -----------------------------------------------------

void LeftUIService::openEditor(QTreeWidgetItem* item, const QRect& geometry) {
    // Remembers the id and not the item, because the tree may be rebuilt before the commit.
    // categoryEditHandler finds the item again through categoryItemMap.
    editingId = item->type();
    nameEditor()->setGeometry(geometry);
    nameEditor()->show();
    nameEditor()->setFocus(Qt::OtherFocusReason);
}

// An item under the default id is a category the server has not confirmed. It has no id of its own
// yet, so it can neither take children nor be deleted; the user is told and the caller stops.
bool LeftUIService::refuseWhilePlaceholder(QTreeWidgetItem* item) {
    if (item == nullptr || item->type() != Category::defaultCategoryId) return false;
    hub->showMessage(QStringLiteral("当前分类还没有保存成功!!"));
    return true;
}

void LeftUIService::addPlaceholder(QTreeWidgetItem* parent) {
    // A parent must not itself be a placeholder: dropPlaceholder below would delete it together
    // with the new child. categoryAddUI checks this beforehand.
    auto* placeholder = parent != nullptr ? new QTreeWidgetItem(parent, QStringList(QString()), Category::defaultCategoryId)
                                          : new QTreeWidgetItem(tree(), QStringList(QString()),
                                                                Category::defaultCategoryId);
    // One placeholder at a time: an earlier one that was never committed goes.
    dropPlaceholder();
    categoryItemMap->insert(Category::defaultCategoryId, placeholder);
    // Making the item current runs categoryCurrentItemChanged, which hides the editor, so the
    // editor must be opened after this line and not before it.
    tree()->setCurrentItem(placeholder);
    nameEditor()->clear();
    openEditor(placeholder, tree()->visualItemRect(placeholder));
}

void LeftUIService::dropPlaceholder() {
    // Taken out of the map before it is deleted: removing the current item can call
    // categoryCurrentItemChanged, which looks into the map.
    if (QTreeWidgetItem* placeholder = categoryItemMap->take(Category::defaultCategoryId)) takeItem(placeholder);
}

void LeftUIService::takeItem(QTreeWidgetItem* item) {
    // Both calls only detach the item. The delete below frees it along with its children, so map
    // entries must be removed by the caller.
    if (QTreeWidgetItem* parent = item->parent())
        parent->removeChild(item);
    else
        tree()->takeTopLevelItem(tree()->indexOfTopLevelItem(item));
    delete item;
}

void LeftUIService::categoryTopAddUI() {
    if (isGuest()) {
        hub->showMessage(QStringLiteral("还没有登录"));
        return;
    }
    // An open editor with no text is already waiting for a name, so it just gets the focus back
    // and no second placeholder is made.
    if (nameEditor()->text().isEmpty() && nameEditor()->isVisible()) {
        nameEditor()->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (refuseWhilePlaceholder(tree()->currentItem())) return;
    addPlaceholder(nullptr);
}

void LeftUIService::categoryAddUI(QTreeWidgetItem* item) {
    if (nameEditor()->text().isEmpty() && nameEditor()->isVisible()) {
        nameEditor()->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (item == nullptr) {
        categoryTopAddUI();
        return;
    }
    if (item->text(0) == DefaultCategoryName) {
        hub->showMessage(QStringLiteral("默认分类不能建子分类!!"));
        return;
    }
    if (refuseWhilePlaceholder(item)) return;
    // An item with a grandparent is on the third level, so its child would be on a fourth. A
    // second-level item has a parent but no grandparent and passes.
    if (item->parent() != nullptr && item->parent()->parent() != nullptr) {
        hub->showMessage(QStringLiteral("分类最多创建三级!!"));
        return;
    }
    addPlaceholder(item);
}

// Unlike the context menu, this adds below the current item, or at the top level when there is
// none.
void LeftUIService::categoryAddUIFromButton() {
    if (isGuest()) {
        hub->showMessage(QStringLiteral("还没有登录"));
        return;
    }
    categoryAddUI(tree()->currentItem());
}

void LeftUIService::categoryModify(QTreeWidgetItem* item, int) {
    if (item == nullptr) return;
    if (item->text(0) == DefaultCategoryName) {
        hub->showMessage(QStringLiteral("默认分类不能修改!"));
        return;
    }
    item->setBackground(0, QColor(0xFF, 0xFF, 0xFF));
    const QRect rect = tree()->visualItemRect(item);
    // The editor starts 5 pixels from the tree's left edge however deep the item is, and ends 5
    // pixels beyond the item. An item from x 40 to 199 gets an editor from 5 to 204.
    openEditor(item, QRect(QPoint(5, rect.top()), QPoint(rect.right() + 5, rect.bottom())));
    nameEditor()->setCursor(Qt::CrossCursor);
    nameEditor()->setText(item->text(0));
}

// Decides whether an edit may be committed and claims it by setting categoryEditing. With
// checkFocus an editor that still has the focus is refused: that is editingFinished after Enter,
// which categoryEditingReturned handles. The claim lasts until finishEdit or, when a job was sent,
// until its answer, so each path out of an edit has to release it.
bool LeftUIService::startCommit(bool checkFocus) {
    // A hidden editor has nothing to commit: hiding it takes its focus away,
    // and the editingFinished that follows must not commit the edit twice.
    if (!nameEditor()->isVisible() || (checkFocus && nameEditor()->hasFocus())) return false;
    QMutexLocker lock(&categoryEditMutex);
    if (categoryEditing) return false;
    categoryEditing = true;
    return true;
}

void LeftUIService::categoryEditingFinished() {
    if (!startCommit(true)) return;
    qDebug() << "===============categoryEditingFinished";
    categoryEditHandler();
}

void LeftUIService::categoryEditingReturned() {
    if (!startCommit(false)) return;
    qDebug() << "==============categoryEditingReturned";
    categoryEditHandler();
}

void LeftUIService::finishEdit() {
    // Hidden while the flag is still set, so an editingFinished caused by the loss of focus finds
    // the edit claimed.
    nameEditor()->hide();
    categoryEditing = false;
}

// Runs only after the commit has been claimed, and ends in one of three ways: nothing to save, a
// new category sent, or a rename sent. The first releases the claim here through finishEdit; the
// other two leave that to the job's answer.
void LeftUIService::categoryEditHandler() {
    const QString text = nameEditor()->text();
    // An empty name cancels the edit. A placeholder goes away, while an existing category keeps
    // its text, as its item has not been touched yet.
    if (text.isEmpty()) {
        dropPlaceholder();
        finishEdit();
        return;
    }
    QTreeWidgetItem* item = categoryItemMap->value(editingId);
    // The tree may have been rebuilt during the edit, and then there is no item left to name.
    if (item == nullptr) {
        finishEdit();
        return;
    }
    item->setText(0, text);
    User* user = hub->getUser();
    Category* stored = CategoryUIService::CategoryMap->value(item->type());
    // An id missing from the category cache means the item is a placeholder, so its text becomes a
    // new category under the parent item's id.
    if (stored == nullptr) {
        auto* created = new Category();
        created->parentId = parentIdOf(item);
        created->userToken = user->userToken;
        created->userId = user->userId;
        created->categoryName = text;
        addCategory(created);
        nameEditor()->hide();
        return;
    }
    // This test has to come before the one for duplicates: checkCategoryName does not leave the
    // category itself out, so an unchanged name would be reported as already existing.
    if (text == stored->categoryName) {
        finishEdit();
        return;
    }
    if (checkCategoryName(stored->parentId, text)) {
        hub->showMessage(QStringLiteral(" 当前分类名已存在! "));
        item->setText(0, stored->categoryName);
        finishEdit();
        return;
    }
    // The new name goes into a separate object. The cached category keeps the old one here, and
    // that is the text categoryModifyFail puts back into the tree.
    auto* edited = new Category();
    edited->userId = stored->userId;
    edited->parentId = stored->parentId;
    edited->categoryId = stored->categoryId;
    edited->times = stored->times;
    edited->categoryName = text;
    edited->userToken = user->userToken;
    categoryModifyFunc(stored, edited);
    nameEditor()->hide();
    hub->startLoading();
}

// Compares exactly, so names that differ in case or spaces are different. A parent without a
// cached group has no names to clash with.
bool LeftUIService::checkCategoryName(int parentId, const QString& name) const {
    const QList<Category*>* siblings = CategoryUIService::CategoryGroupMap->value(parentId);
    if (siblings == nullptr) return false;
    for (const Category* sibling : *siblings)
        if (sibling->categoryName == name) return true;
    return false;
}

void LeftUIService::addCategory(Category* category) {
    // Kept so that it can be freed if the save fails. categoryAddFinish only forgets the pointer.
    pendingSave = category;
    auto* job = new CategorySaveService(category);
    connect(job, &CategorySaveService::categorySaveFinish, this, &LeftUIService::categoryAddFinish);
    connect(job, &CategorySaveService::categorySaveFail, this, &LeftUIService::categoryAddFail);
    pool->start(job);
}

void LeftUIService::categoryAddFinish(Category* category) {
    // The caches own the saved category now.
    pendingSave = nullptr;
    categoryEditing = false;
    QTreeWidgetItem* placeholder = categoryItemMap->value(Category::defaultCategoryId);
    // The tree may have been cleared while the save ran; there is then no row to replace.
    if (placeholder == nullptr) return;
    // Read before the placeholder is deleted, as the new item needs the same parent. It has to be
    // a new item because the type of a QTreeWidgetItem, which carries the id, is fixed when it is
    // made.
    QTreeWidgetItem* parent = placeholder->parent();
    dropPlaceholder();
    auto* item = parent != nullptr
                     ? new QTreeWidgetItem(parent, QStringList(category->categoryName), category->categoryId)
                     : new QTreeWidgetItem(tree(), QStringList(category->categoryName), category->categoryId);
    tree()->setCurrentItem(item);
    categoryItemMap->insert(category->categoryId, item);
    // Must come before the next line, which calls last() on the group: that requires a group with
    // at least one entry.
    CategoryCacheEdit::ensureItemGroup(category->categoryId);
    FileUIService::FileEBookCategoryGroupMap->value(category->categoryId)->last()->categoryId = category->categoryId;
    hub->showUserFileShelf(category->categoryId);
}

void LeftUIService::categoryAddFail(QString message) {
    // The category was not taken over by the caches, so it is freed here.
    delete pendingSave;
    pendingSave = nullptr;
    categoryEditing = false;
    hub->showMessage(QStringLiteral("分类添加失败   ") + message);
    dropPlaceholder();
}

void LeftUIService::categoryModifyFunc(Category* stored, Category* edited) {
    auto* job = new CategoryModifyService(edited, stored);
    connect(job, &CategoryModifyService::categoryModifyFinish, this, &LeftUIService::categoryModifyFinish);
    connect(job, &CategoryModifyService::categoryModifyFail, this, &LeftUIService::categoryModifyFail);
    pool->start(job);
}

// Nothing is redrawn: categoryEditHandler put the new name on the item before the job was sent.
void LeftUIService::categoryModifyFinish(Category*) {
    hub->stopLoading();
    categoryEditing = false;
}

void LeftUIService::categoryModifyFail(Category* category, QString) {
    hub->stopLoading();
    categoryEditing = false;
    // A sign-out meanwhile has freed the cached category: nothing to restore.
    if (CategoryUIService::CategoryMap->values().contains(category))
        if (QTreeWidgetItem* item = categoryItemMap->value(category->categoryId))
            item->setText(0, category->categoryName);
    hub->showMessage(QStringLiteral("分类修改失败!!"));
}

void LeftUIService::categoryDelete() {
    QTreeWidgetItem* item = tree()->currentItem();
    if (item == nullptr) return;
    if (item->text(0) == DefaultCategoryName) {
        hub->showMessage(QStringLiteral("默认分类不能修改!"));
        return;
    }
    categoryDelete(item);
}

void LeftUIService::categoryDelete(QTreeWidgetItem* item) {
    if (item == nullptr) return;
    if (item->text(0) == DefaultCategoryName) {
        hub->showMessage(QStringLiteral("默认分类不能修改!"));
        return;
    }
    // The tests run from here on cover what would be left without a category: children first, then
    // books.
    if (refuseWhilePlaceholder(item)) return;
    nameEditor()->hide();
    const int id = item->type();
    const QList<Category*>* children = CategoryUIService::CategoryGroupMap->value(id);
    if (children != nullptr && !children->isEmpty()) {
        hub->showMessage(QStringLiteral(" 当前分类还有子分类，不能删除!! "));
        return;
    }
    const QList<FileEntity*>* books = FileUIService::FileEBookCategoryGroupMap->value(id);
    // One entry alone does not count as a book: categoryAddFinish sees to it that a new category's
    // group has an entry from the start. From two entries on the category is in use.
    if (books != nullptr && books->size() >= 2) {
        hub->showMessage(QStringLiteral(" 当前分类下还有电子书，不能删除!! "));
        return;
    }
    // The item disappears before the server has answered; categoryDeleteFail brings it back. The
    // map entry goes first, because takeItem deletes the item it points to.
    categoryItemMap->remove(id);
    takeItem(item);
    // A category no longer cached has nothing left to delete on the server.
    if (!CategoryUIService::CategoryMap->contains(id)) return;
    auto* job = new CategoryDeleteService(id);
    connect(job, &CategoryDeleteService::categoryDeleteSuccess, this, &LeftUIService::categoryDeleteSuccess);
    connect(job, &CategoryDeleteService::categoryDeleteFail, this, &LeftUIService::categoryDeleteFail);
    pool->start(job);
}

void LeftUIService::categoryDeleteSuccess(Category* category) {
    // Usually the item has gone already. It is there again if the tree was rebuilt while the job
    // ran.
    if (QTreeWidgetItem* item = categoryItemMap->take(category->categoryId)) takeItem(item);
    FileUIService::clearByCategoryId(category->categoryId);
    // The category handed over by the job is freed here, last, because the lines above still read
    // its id.
    delete category;
}

void LeftUIService::categoryDeleteFail(QString message) {
    hub->showMessage(message);
    // The category is still on the server and in the caches: show it again.
    clearCategoryUI();
    // Needs the emptied tree from the line before, since it only adds items. The rebuilt tree is
    // collapsed and has no category selected.
    initCategoryUI();
}
