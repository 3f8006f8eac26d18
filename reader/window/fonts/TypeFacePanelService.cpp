/*
 * Shows a panel for choosing the reading font, with the user's own font files in an upper table
 * and the system's fonts in a lower one. The widgets are built at the first showing; later
 * showings resize, move and restyle them. The user's font list may arrive before or after that, so
 * it is kept here and the upper table is filled by whichever step comes second. A pressed cell is
 * turned back into a list index, the family found for it goes into the reading configuration, and
 * the reader is repainted.
 */
#include "reader/window/fonts/TypeFacePanelService.h"

#include "reader/window/base/ReaderHandler.h"
#include "reader/window/base/ReaderStyleSheets.h"

#include "app/foundation/config/AppConfigService.h"
#include "app/foundation/record/FileEntity.h"
#include "app/foundation/system/FontService.h"
#include "app/foundation/theme/PageStyle.h"
#include "app/foundation/window/Dialog.h"
#include "app/foundation/window/HintService.h"
#include "reader/engine/config/ConfigCoreService.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Family names of the font files loaded in this run, by canonical path.
QHash<QString, QString>& loadedFamilies()
{
    // The static outlives each panel, so a font file loaded through one panel is not loaded again
    // by the next. There is no lock around it, so callers must stay on one thread.
    static QHash<QString, QString> families;
    return families;
}

QTableWidgetItem* fontItem(int index, const QString& text, const QString& family)
{
    // The list index travels as the item's type, and typeFaceChoose reads it back from there to
    // find the font.
    auto* item = new QTableWidgetItem(text, index);
    QFont font;
    font.setFamily(family);
    item->setFont(font);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

QLabel* title(const QString& text, int width)
{
    auto* label = new QLabel(text);
    label->setContentsMargins(10, 0, 0, 0);
    label->setFixedWidth(width);
    label->setAlignment(Qt::AlignCenter);
    QFont font;
    font.setWeight(75);
    font.setPixelSize(15);
    label->setFont(font);
    label->setFixedHeight(40);
    return label;
}

}  // namespace

TypeFacePanelService::TypeFacePanelService(ReaderHandler* handler, QWidget* host, QWidget* readerWidget,
                                           HintService* hint, QObject* eventFilter)
    : handler(handler), host(host), readerWidget(readerWidget), hint(hint), eventFilter(eventFilter)
{
}

TypeFacePanelService::~TypeFacePanelService() { qDeleteAll(fonts); }

void TypeFacePanelService::showTypeFaceSettingPanel(int x, int y)
{
    // Run before this panel's close type is added, so the call does not act on the entry made for
    // this showing.
    handler->runClose();
    handler->addCloseType(CloseTypeFaceSettingPanel);
    if (!panelDialog) {
        build(x, y);
    }
    // The window may have changed size since the last opening.
    const int height = readerWidget->height() - 20;
    panelDialog->setFixedSize(300, height);
    fontFrame->setFixedHeight(height - 2);
    // The splitter is a child of the frame but not in its layout, so its size has to be set by
    // hand. With a reader 800 high the dialog is 780, and the frame and splitter are 778.
    splitter->setGeometry(0, 0, 298, height - 2);
    panelDialog->move(x, y);
    // Restyled at each showing, so the colours follow the page style in force now.
    updateTheme();
    panelDialog->show();
    panelDialog->raise();
}

void TypeFacePanelService::build(int x, int y)
{
    panelDialog = new Dialog(host);
    panelDialog->setWindowFlags(Qt::FramelessWindowHint);
    panelDialog->setFixedWidth(300);
    panelDialog->move(x, y);
    panelDialog->setStyleSheet(QStringLiteral(" QDialog { background:transparent; border-image:none; }"));
    auto* layout = new QVBoxLayout(panelDialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    fontFrame = new QWidget();
    auto* frameLayout = new QVBoxLayout(fontFrame);
    frameLayout->setSpacing(0);
    frameLayout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(fontFrame);
    splitter = new QSplitter(Qt::Vertical, fontFrame);
    splitter->setOpaqueResize(true);
    splitter->setHandleWidth(2);
    auto* upper = new QWidget();
    auto* lower = new QWidget();
    for (QWidget* half : {upper, lower}) {
        half->setStyleSheet(QStringLiteral(" QWidget { background:transparent; border:0px; }"));
        splitter->addWidget(half);
    }
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 3);

    const int width = 300;
    userTitle = title(QStringLiteral("手动添加字体"), width - 2);
    systemTitle = title(QStringLiteral("系统字体"), width - 2);

    userFontTable = new QTableWidget();
    setUpTable(userFontTable);
    fontHint = new QLabel(QStringLiteral(
        "如何添加字体：\n\n 1. 字体文件像电子书一样添加到书架.\n 2. 关闭当前阅读，重新打开.\n 3. "
        "打开字体面板，就会有添加的字体了.\n\n\n如何在其它设备上使用字体：\n\n 1. 字体文件像电子书一样上传.\n 2. "
        "上传后，其它设备下载.\n 3. 进入其它设备打开字体界面即可."));
    fontHint->setContentsMargins(10, 10, 10, 10);
    fontHint->setFixedWidth(width - 6);
    fontHint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    fontHint->setWordWrap(true);
    QFont hintFont;
    hintFont.setPixelSize(13);
    fontHint->setFont(hintFont);
    fontHint->hide();
    auto* upperLayout = new QGridLayout(upper);
    upperLayout->setSpacing(0);
    upperLayout->setContentsMargins(0, 0, 0, 0);
    upperLayout->addWidget(userTitle, 0, 0, Qt::AlignHCenter | Qt::AlignTop);
    upperLayout->addWidget(userFontTable, 1, 0, Qt::AlignHCenter | Qt::AlignTop);
    // The hint shares its grid cell with the table; makeUserTypeFaceTableItem shows one and hides
    // the other.
    upperLayout->addWidget(fontHint, 1, 0, Qt::AlignHCenter | Qt::AlignTop);
    // This signal also comes from cells without an item, so the slot has to check the index
    // itself.
    connect(userFontTable, &QTableWidget::cellPressed, this, &TypeFacePanelService::userTypeFontCellPressed);
    // setUserFonts may have run before the widgets existed, in which case it only kept the list.
    makeUserTypeFaceTableItem();

    systemFontTable = new QTableWidget();
    setUpTable(systemFontTable);
    connect(systemFontTable, &QTableWidget::itemClicked, this, &TypeFacePanelService::typeFaceChoose);
    const std::vector<FontEntity*>& system = AppConfigService::SystemTypeFaceVector;
    systemFontTable->setRowCount(rowsFor(static_cast<int>(system.size())));
    for (int k = 0; k < static_cast<int>(system.size()); ++k) {
        // Fonts run left to right, two to a row: index 5 lands in row 2, column 1. The table owns
        // the items.
        systemFontTable->setItem(k / 2, k % 2, fontItem(k, system[k]->displayName, system[k]->familyName));
    }
    auto* lowerLayout = new QGridLayout(lower);
    lowerLayout->setSpacing(0);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    lowerLayout->addWidget(systemTitle, 0, 0);
    lowerLayout->addWidget(systemFontTable, 1, 0, Qt::AlignHCenter);

    for (QObject* watched : {static_cast<QObject*>(userFontTable), static_cast<QObject*>(systemFontTable),
                             static_cast<QObject*>(panelDialog)}) {
        if (eventFilter) watched->installEventFilter(eventFilter);
    }
    panelDialog->setModal(false);
}

// Two columns of 140 fill the fixed width of 280, so nothing is cut off at the side. Without focus
// the tables leave the keyboard to the widget that had it.
void TypeFacePanelService::setUpTable(QTableWidget* table)
{
    table->setFixedWidth(280);
    table->setShowGrid(false);
    table->verticalHeader()->setVisible(false);
    table->horizontalHeader()->setVisible(false);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setFocusPolicy(Qt::NoFocus);
    table->setFrameShape(QFrame::NoFrame);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->setDefaultSectionSize(40);
    table->setColumnCount(2);
    table->setColumnWidth(0, 140);
    table->setColumnWidth(1, 140);
}

void TypeFacePanelService::hideTypeFaceSettingPanel()
{
    // Hidden, not deleted, so the next showing finds its widgets again; before the first showing
    // there is nothing to do.
    if (panelDialog) panelDialog->hide();
}

// Takes over the loaded records and deletes the earlier ones. The list must hold new records,
// since one already kept here would be deleted before it is stored again. The folder is the root
// against which loadUserFont resolves each book path.
void TypeFacePanelService::setUserFonts(QList<FileEntity*> loaded, QString folder)
{
    clearUserTypeFaceTableItem();
    qDeleteAll(fonts);
    fonts = loaded;
    libraryFolder = folder;
    if (panelDialog) {
        makeUserTypeFaceTableItem();
    }
}

void TypeFacePanelService::makeUserTypeFaceTableItem()
{
    // Needs the built widgets, so it is called only from build or once panelDialog is set.
    userFontTable->setVisible(!fonts.isEmpty());
    fontHint->setVisible(fonts.isEmpty());
    userFontTable->setRowCount(rowsFor(fonts.size()));
    for (int k = 0; k < fonts.size(); ++k) {
        // The book name serves as both label and family; Qt draws the label in a substitute font
        // when no such family is loaded.
        userFontTable->setItem(k / 2, k % 2, fontItem(k, fonts[k]->bookName, fonts[k]->bookName));
    }
}

void TypeFacePanelService::clearUserTypeFaceTableItem()
{
    if (!panelDialog) {
        return;
    }
    // This deletes the items but keeps the rows; the count changes when the table is filled again.
    userFontTable->clear();
    for (int row = 0; row < userFontTable->rowCount(); ++row) {
        for (int column = 0; column < userFontTable->columnCount(); ++column) {
            userFontTable->removeCellWidget(row, column);
        }
    }
}

// Returns the family name of the font's file, loading the file at its first use. An empty result
// means no usable font, and the caller then leaves the configuration as it was.
QString TypeFacePanelService::loadUserFont(const FileEntity& font)
{
    // Canonical paths have links and ".." resolved and are empty for a file that does not exist.
    // The slash added in the test matters: with the root /data/books, the file /data/books2/a.ttf
    // must not count as inside.
    const QString root = QFileInfo(libraryFolder).canonicalFilePath();
    const QString path = QFileInfo(QDir(libraryFolder).filePath(font.bookPath)).canonicalFilePath();
    // The book path comes from the shelf's table, which the sync fills from
    // the server: only a file that really lies inside the library is read.
    if (root.isEmpty() || path.isEmpty() || !path.startsWith(root + QLatin1Char('/'))) {
        return QString();
    }
    QHash<QString, QString>& families = loadedFamilies();
    const auto known = families.constFind(path);
    if (known != families.constEnd()) {
        return known.value();
    }
    const QString family = FontService().loadFontFamilyFromFiles(path);
    // A failure is not remembered, so the next press tries the file again.
    if (!family.isEmpty()) {
        families.insert(path, family);
    }
    return family;
}

void TypeFacePanelService::userTypeFontCellPressed(int row, int column)
{
    // Reverses the placing in the table: row 2, column 1 gives 5. With five fonts that cell is
    // empty, and the check below turns it away.
    const int index = row * 2 + column;
    if (index >= fonts.size()) {
        return;
    }
    // Drops the mark in the other table, so the two never show a current cell side by side.
    systemFontTable->setCurrentItem(nullptr);
    const FileEntity& font = *fonts[index];
    ConfigCoreService* config = handler->getConfigCoreService();
    if (font.bookName == config->getFontName()) {
        return;
    }
    // Checked before loading, because a missing file would only give an empty family and the press
    // would pass without a word.
    if (font.isDownLoad <= 0) {
        hint->showHint(QString::fromUtf8(NotDownloadedHint), 2000);
        return;
    }
    // Stored only when the file gave a family: a font that cannot be read
    // would otherwise be chosen and silently drawn in another one.
    const QString family = loadUserFont(font);
    if (family.isEmpty()) {
        return;
    }
    config->setFontName(family);
    handler->repaint();
}

void TypeFacePanelService::typeFaceChoose(QTableWidgetItem* item)
{
    userFontTable->setCurrentItem(nullptr);
    const std::vector<FontEntity*>& system = AppConfigService::SystemTypeFaceVector;
    // The item keeps the index it got in build, while the vector is read afresh at each click, so
    // the range is checked again.
    if (!item || item->type() < 0 || item->type() >= static_cast<int>(system.size())) {
        return;
    }
    const QString family = system[item->type()]->familyName;
    ConfigCoreService* config = handler->getConfigCoreService();
    if (family == config->getFontName()) {
        return;
    }
    // Stored before the repaint, which is asked for so that the page is drawn with the new name.
    config->setFontName(family);
    handler->repaint();
}

void TypeFacePanelService::updateTheme()
{
    PageStyle* style = handler->getCurrentPageStyle();
    // The labels and tables exist only after build, so an earlier call does nothing.
    if (!panelDialog || !style) {
        return;
    }
    const PageStyle& s = *style;
    fontHint->setStyleSheet(" QLabel { color:" + s.textColor + "; }");
    const QString titleStyle = " QLabel { background: " + s.borderColor + ";  color:" + s.textColor +
                               "; border:0px; border-top:0px; border-radius:0px; }";
    userTitle->setStyleSheet(titleStyle);
    systemTitle->setStyleSheet(titleStyle);
    // The QWidget selector also reaches the widgets inside the frame. The halves and titles carry
    // sheets of their own, which Qt prefers to an ancestor's; without them they would take on this
    // border and background too.
    fontFrame->setStyleSheet(" QWidget { border-radius: 4px; border:1px solid " + s.borderColor +
                             "; background: " + s.panelBackgroundColor + "; }");
    const QString table = ReaderStyleSheets::make(s).table;
    userFontTable->setStyleSheet(table);
    systemFontTable->setStyleSheet(table);
}
