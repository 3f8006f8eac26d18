/*
 * Builds the help dialog from a fixed list of questions and a shortcut table, then shows and hides
 * that same dialog. showHelpPanel drives the work: the first call runs make, which fills the
 * entries and turns them into widgets, and then updateTheme, which needs those widgets; later
 * calls go straight to placing and showing. Colours come from the handler's current page style,
 * and the handler also gets a close type for the panel at an opening.
 */
#include "reader/window/panels/HelpPanelService.h"

#include "reader/window/base/ReaderHandler.h"
#include "reader/window/panels/TitleWidgetService.h"

#include "app/foundation/pixmap/PixmapService.h"
#include "app/foundation/theme/PageStyle.h"
#include "app/foundation/window/WindowCommonService.h"
#include "app/foundation/window/WindowService.h"

#include <QDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The keys of the window's shortcuts and what they do, as the help lists them.
const char* const ShortcutTexts[][2] = {
    {"Shift+空格", "最小化当前阅读窗口"}, {"ESC", "关闭当前阅读窗口"}, {"Ctrl+1", "回到首页"},
    {"Ctrl+=", "增加字号"},             {"Ctrl+-", "缩小字号"},       {"Ctrl+s", "单页显示"},
    {"Ctrl+d", "双页显示"},             {"Ctrl+t", "切换主题"},       {"Ctrl+l", "切换行间距"},
    {"Ctrl+↓↑", "上下移动目录"},         {"Ctrl+→←", "展开/收起一个目录 "}, {"Ctrl+Shift+→←", "展开/收起所有目录"},
    {"↓", "下一页"},                    {"→", "下一页"},              {"↑", "上一页"},
    {"←", "上一页"},
};

QLabel* pictureLabel(const QString& path)
{
    auto* label = new QLabel();
    label->setPixmap(PixmapService::makeScaledPixmap(path));
    return label;
}

}  // namespace

HelpPanelService::HelpPanelService(ReaderHandler* handler, QWidget* host) : handler(handler), host(host) {}

// Nothing to delete by hand: the dialog is a child of host, and helpTitle is made a child of this
// object in make.
HelpPanelService::~HelpPanelService() = default;

void HelpPanelService::showHelpPanel()
{
    // make builds a new dialog at each call, so this flag is what keeps later openings on the
    // first one. updateTheme must follow make, since it returns at once while helpWindow is null.
    if (!built) {
        make();
        updateTheme();
        built = true;
    }
    // runClose comes before addCloseType, so it cannot meet the type added for this opening.
    // Without a read service both steps are left out and the window just opens.
    if (handler->getAbstractReadService()) {
        handler->runClose();
        handler->addCloseType(CloseHotKeysTable);
    }
    place();
    helpWindow->show();
    helpWindow->raise();
}

void HelpPanelService::hideHelpPanel()
{
    if (helpWindow) helpWindow->hide();
}

// A host of 1000 by 700 gives w = 840 and h = 700, placed at x = (1000 - 840) / 2 = 80 and y = 0.
// The position counts from the host's own corner, as the dialog is a child inside it.
void HelpPanelService::place()
{
    // Centred, and never larger than the dialog, which may have changed size.
    const int w = qMin(Width, host->width());
    const int h = qMin(Height, host->height());
    helpWindow->setGeometry((host->width() - w) / 2, (host->height() - h) / 2, w, h);
}

// Assigns the whole list, so a second call does not double it. The order here is the numbering on
// the page, and an empty path means no picture.
void HelpPanelService::makeHelpEntitys()
{
    helpEntries = {
        {QStringLiteral("如何展开/收起所有子目录 ?"),
         QStringLiteral("两种方法：\n\n1)、快捷键（参考下边快捷键表）\n\n2)、双击这个区域，如下图 : \n\n"),
         QStringLiteral(":/help/help/catalogExpand.png"), QString()},
        {QStringLiteral("目录/笔记列表/书签列表 宽度不够，文字显示不全怎么办 ?"),
         QStringLiteral("鼠标放到目录和阅读区的分割线上，按住鼠标左右拖动即可， 如下图 : "),
         QStringLiteral(":/help/help/catalogWidthNoneEnough.png"), QString()},
        {QStringLiteral("如何点击超链接跳转到对应的位置 ?"),
         QStringLiteral("Windows用户按住Ctrl, 同时左键点击超链接, Mac用户按住Command, 同时左键点击超链接. "), QString(),
         QString()},
        {QStringLiteral("超链接跳转后, 如何返回到超连接跳转之前的位置 ?"),
         QStringLiteral("点击阅读器的左上角，即可返回超链接的位置. 如下图:"), QStringLiteral(":/help/help/backHyper.jpg"),
         QString()},
        {QStringLiteral("如何复制选中的文字 ?"), QStringLiteral("选中文字后, 默认已经复制完成选中的文字"), QString(),
         QString()},
        {QStringLiteral("如何复制已经画线、重点、笔记的文字 ?"),
         QStringLiteral("画线、重点、笔记的文字上单击, 就会复制对应的文字"), QString(), QString()},
        {QStringLiteral("如何上传笔记 ?"), QStringLiteral("当前电子书阅读窗口关闭后, 会自动上传到云端."), QString(),
         QString()},
        {QStringLiteral("如何修改笔记 ?"),
         QStringLiteral("两种方法： \n\n1)、在做笔记的文字处，鼠标放到文字上，在弹出的笔记编辑框里修改.\n\n2)、"
                        "在笔记列表中双击笔记即可"),
         QString(), QString()},
        {QStringLiteral("如何添加书签 ?"), QStringLiteral("阅读区顶部空白区点右键完成书签添加/删除. 如下图"),
         QStringLiteral(":/help/help/bookmark.jpg"), QString()},
        {QStringLiteral("如何修改书签名字 ?"), QStringLiteral("书签列表中双击要修改的书签即可"), QString(), QString()},
        {QStringLiteral("文字弹出菜单中 跟随、右键是什么意思？"), QStringLiteral("如下图"),
         QStringLiteral(":/help/help/follow.jpg"), QStringLiteral(":/help/help/right.jpg")},
        {QStringLiteral("如何选中一整条句子 ?"), QStringLiteral("在句子文字上任意位置双击即可;"), QString(), QString()},
        {QStringLiteral("如何跨页选择文字 ?"),
         QStringLiteral("当一个句子分布在当前的最后，和下一页的开始时，在当前页选中文字到当前页的最后一个字，\n\n"
                        "然后鼠标向后拉动，就会跳到下一页，继续选译;\n\n当一个句子分布在当前的开始，和前一页的结束时，"
                        "在当前页选中文字到当前页的第一个字，\n\n然后鼠标向前拉动，就会跳到前一页，继续选译;"),
         QString(), QString()},
    };
}

void HelpPanelService::make()
{
    makeHelpEntitys();
    helpWindow = new QDialog(host);
    // This replaces all the flags, the dialog type included, so with host as parent the dialog
    // becomes a widget inside host instead of a separate window.
    helpWindow->setWindowFlags(Qt::FramelessWindowHint);
    helpWindow->setAttribute(Qt::WA_TranslucentBackground);
    new WindowCommonService(helpWindow, 30, 3, true, true, QSize(-1, -1));

    auto* grid = new QGridLayout(helpWindow);
    grid->setContentsMargins(5, 5, 5, 5);
    grid->setSpacing(0);
    shadowFrame = new QWidget();
    grid->addWidget(shadowFrame, 0, 0);
    auto* frameGrid = new QGridLayout(shadowFrame);
    frameGrid->setContentsMargins(0, 0, 0, 0);
    frameGrid->setSpacing(0);
    WindowService::dropShadowWindow(5, QColor(QStringLiteral("#212121")), shadowFrame);

    helpTitle = new TitleWidgetService(handler, helpWindow);
    helpTitle->setParent(this);
    frameGrid->addWidget(helpTitle->makeTitle(QStringLiteral("帮助"), 30), 0, 0);

    scroll = new QScrollArea();
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The page follows the viewport's width, so the wrapped labels break their lines to fit it.
    scroll->setWidgetResizable(true);
    frameGrid->addWidget(scroll, 1, 0);

    auto* page = new QWidget();
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(20);
    QFont questionFont;
    questionFont.setWeight(75);
    questionFont.setPixelSize(18);
    QFont answerFont;
    answerFont.setPixelSize(15);
    PageStyle* style = handler->getCurrentPageStyle();
    const QString textStyle = "QLabel { color : " + (style ? style->textColor : QString()) + "; }";
    int n = 0;
    for (const HelpEntity& entry : helpEntries) {
        ++n;
        auto* question = new QLabel(QString::number(n) + ". " + entry.question);
        question->setFont(questionFont);
        question->setStyleSheet(textStyle);
        question->setWordWrap(true);
        layout->addWidget(question);
        auto* answer = new QLabel("    " + entry.answer);
        answer->setFont(answerFont);
        answer->setStyleSheet(textStyle);
        answer->setWordWrap(true);
        layout->addWidget(answer);
        // Either picture may be missing; an empty path adds no label and so no gap in the layout.
        for (const QString& path : {entry.picturePath, entry.secondPicturePath}) {
            if (!path.isEmpty()) layout->addWidget(pictureLabel(path), 0, Qt::AlignHCenter);
        }
    }
    // The loop leaves n at the number of entries, so with 13 questions the shortcut heading gets
    // 14.
    auto* heading = new QLabel(QString::number(n + 1) + QStringLiteral(". 快捷键."));
    heading->setFont(questionFont);
    layout->addWidget(heading);

    table = new QTableWidget();
    table->setShowGrid(false);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setColumnCount(4);
    table->setRowCount(8);
    for (int column = 0; column < 4; ++column) {
        table->setColumnWidth(column, 200);
    }
    table->verticalHeader()->setVisible(false);
    table->horizontalHeader()->setVisible(false);
    table->setFrameShape(QFrame::NoFrame);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The table's own scroll bars are off, so it must be tall enough for its 8 rows. With a
    // section size of 30 this gives 8 * 30 + 12 = 252; the 12 equals the 5px padding and 1px
    // border from updateTheme, above and below.
    table->setFixedHeight(8 * table->verticalHeader()->defaultSectionSize() + 12);
    // Pairs fill the left two columns from the top, then the right two: pair 9 goes to row 9 % 8 =
    // 1, with its keys in column 2 and its meaning in column 3. The loop bounds, the row count and
    // ShortcutTexts must change together.
    for (int pair = 0; pair < 16; ++pair) {
        const int row = pair % 8;
        const int column = pair < 8 ? 0 : 2;
        for (int part = 0; part < 2; ++part) {
            auto* item = new QTableWidgetItem(QString::fromUtf8(ShortcutTexts[pair][part]));
            item->setTextAlignment(Qt::AlignCenter);
            table->setItem(row, column + part, item);
        }
    }
    layout->addWidget(table);
    layout->addStretch();
    scroll->setWidget(page);
    helpWindow->setModal(false);
}

// Before the first opening this does nothing; showHelpPanel applies the style of that moment once
// make has run.
void HelpPanelService::updateTheme()
{
    PageStyle* style = handler->getCurrentPageStyle();
    if (!helpWindow || !style) {
        return;
    }
    const PageStyle& s = *style;
    // The QWidget selector also reaches everything inside the frame, so the title, table and
    // scroll area get sheets of their own below, which win over an ancestor's.
    shadowFrame->setStyleSheet(" QWidget { color: " + s.controlTextColor + "; border-radius: 5px; background: " +
                               s.panelBackgroundColor + "; }");
    helpTitle->updateTheme();
    table->setStyleSheet(" QTableWidget::item::selected {  color:red;  background: " + s.panelBackgroundColor +
                         "; } QTableWidget::item { color: " + s.controlTextColor + "; background: " +
                         s.panelBackgroundColor + "; } QTableWidget { background: " + s.panelBackgroundColor +
                         "; border:1px solid " + s.controlTextColor + "; padding:5px; }");
    scroll->setStyleSheet(" QScrollArea { background: " + s.panelBackgroundColor +
                          "; border-radius: 5px;  border-bottom-left-radius:5px; border-bottom-right-radius:5px; } "
                          "QScrollArea QScrollBar:vertical { background: " +
                          s.frameColor +
                          "; width: 2; } QScrollArea QScrollBar::handle:vertical {  background:red;  } QScrollArea "
                          "QScrollBar:horizontal { background: " +
                          s.frameColor +
                          "; height: 2; border-radius:5px; } QScrollArea QScrollBar::handle:horizontal {  "
                          "background:red; border-radius:5px; }");
}
