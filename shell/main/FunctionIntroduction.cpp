#include "shell/main/FunctionIntroduction.h"

#include "app/foundation/system/SystemService.h"
#include "shell/main/IntroductionLines.h"

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QGridLayout>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVector>
#include <QWidget>

#include <utility>

const QVector<FunctionIntroduction::Shown>& FunctionIntroduction::lines() {
    static const QVector<Shown> all{
        {},
        {QStringLiteral("电子书管理功能"), true},
        {},
        {QStringLiteral("电子书加载速度快")},
        {QStringLiteral("电子书拖动到书架界面即可完成添加")},
        {QStringLiteral("支持电子书多级分类管理")},
        {QStringLiteral("电子书拖动到分类名字上，即可改变所属分类")},
        {QStringLiteral("电子书或相关文件可以多端同步")},
        {QStringLiteral("本地搜索电子书功能")},
        {QStringLiteral("近期阅读过的在最近阅读界面中")},
        {},
        {QStringLiteral("阅读功能"), true},
        {},
        {QStringLiteral("支持阅读内容单页、双页展示")},
        {QStringLiteral("支持阅读内容切换行间距、字号、字体")},
        {QStringLiteral("提供切换主题功能，有白天阅读和夜间阅读主题")},
        {QStringLiteral("支持自行添加字体文件并在阅读时使用.")},
        {QStringLiteral("阅读界面提供切换到书架界面功能")},
        {QStringLiteral("支持关键字搜索电子书内容功能")},
        {QStringLiteral("支持电子书目录多级展示功能")},
        {QStringLiteral("支持对内容画直线、浪线、高亮处理")},
        {QStringLiteral("支持对英文单词翻译功能")},
        {QStringLiteral("支持选中内容进行当前电子书内搜索")},
        {QStringLiteral("支持选中内容进行百度搜索")},
        {QStringLiteral("支持对选中内容做笔记")},
        {QStringLiteral("支持超链接跳转")},
        {QStringLiteral("支持返回到超连接跳转前的位置")},
        {},
        {QStringLiteral("思维导图功能"), true},
        {},
        {QStringLiteral("支持思维导图绘制")},
        {QStringLiteral("支持思维导图文件多端同步")},
        {QStringLiteral("思维导图支持自定义节点位置")},
        {QStringLiteral("思维导图支持节点与子节点展开与收起")},
        {QStringLiteral("支持节点文字样式自定义")},
        {QStringLiteral("支持节点文字区大小切换")},
    };
    return all;
}

int FunctionIntroduction::width(const QString& osName) {
    return osName == SystemService::MAC ? 500 : 400;
}

QVector<FunctionIntroduction::Shown> FunctionIntroduction::numberedLines() {
    QVector<Shown> shown;
    int counter = 1;
    for (const Shown& line : lines()) {
        if (line.text.isEmpty() || line.heading) {
            shown << line;
            counter = 1;
            continue;
        }
        const QString mark = counter <= 9 ? QStringLiteral("、 ") : QStringLiteral("、");
        shown << Shown{QString::number(counter) + mark + line.text, false};
        ++counter;
    }
    return shown;
}

namespace {

constexpr int Side = 20;
// The filled panel's ground, which its lines are drawn over.
const char* const Ground = "#FFF";

}  // namespace

int FunctionIntroduction::lineWidth(const QString& osName) { return width(osName) - 2 * Side; }

QVector<IntroductionLines::Line> FunctionIntroduction::paintedLines(const QString& fontName, const QString& osName) {
    QFont headingFont(fontName);
    headingFont.setPointSize(20);
    QFont lineFont(fontName);
    lineFont.setPointSize(osName == SystemService::MAC ? 15 : 11);
    const QColor lineColour(QStringLiteral("#515151"));
    const QColor sectionColour(QStringLiteral("#1D1D27"));
    QVector<IntroductionLines::Line> shown{{QStringLiteral("功能介绍"), headingFont, QColor(), false}};
    for (const Shown& line : numberedLines())
        shown.append({line.text, lineFont, line.heading ? sectionColour : lineColour, true});
    return shown;
}

std::shared_future<IntroductionLines::Drawing> FunctionIntroduction::drawAhead(const QString& fontName,
                                                                              const QString& osName) {
    // What the lines widget will take from the application: its font, its
    // text colour and the screen's dots per inch.
    const QFont font = QApplication::font();
    const QColor text = QApplication::palette().color(QPalette::WindowText);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int dpi = screen ? qRound(screen->logicalDotsPerInchY()) : 0;
    return std::async(std::launch::async, [fontName, osName, font, text, dpi] {
               return IntroductionLines::draw(paintedLines(fontName, osName), lineWidth(osName), font, text, dpi,
                                              QColor(QLatin1String(Ground)));
           })
        .share();
}

void FunctionIntroduction::fill(QWidget* panel, const QString& fontName, const QString& osName,
                                std::shared_future<IntroductionLines::Drawing> drawing) {
    // The panel's white ground shows through the parts inside it, which fill
    // none of their own: each would paint the panel's whole area again.
    panel->setObjectName(QStringLiteral("introductionPanel"));
    panel->setStyleSheet(QStringLiteral(" QWidget { background:transparent;  border:0px;  border-radius:0px; }"
                                        " QWidget#introductionPanel { background:%1; }")
                             .arg(QLatin1String(Ground)));
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);

    auto* scroll = new QScrollArea(panel);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMouseTracking(true);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { border: none; background: transparent; } "));
    scroll->setWidgetResizable(true);
    auto* content = new QWidget(scroll);
    // Given to the scroll area while empty: the area sizes its widget at once,
    // and would lay every wrapped line out for that before the panel has its
    // width.
    scroll->setWidget(content);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(Side, 30, Side, 40);
    // The panel's width is fixed and the area's scroll bars off: the lines'
    // width is known before the first layout.
    column->setSpacing(IntroductionLines::Spacing);

    // One widget paints every line, the section headings among them: a label
    // would need rich text for a heading's colour, and lay out a document.
    auto* painted = new IntroductionLines(paintedLines(fontName, osName), content);
    painted->setHintWidth(lineWidth(osName));
    if (drawing.valid()) painted->setDrawing(std::move(drawing));
    column->addWidget(painted);
    column->addStretch();
    grid->addWidget(scroll, 0, 0);
}
