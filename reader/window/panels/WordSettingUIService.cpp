/*
 * Changes the reading settings and keeps a panel of buttons in step with them. A click reaches a
 * slot, which finds the wanted value, often from the sender's object name, and passes it to
 * textSize, setPageMode, setLineSpace or setTheme. These store it in the settings and tell the
 * handler to lay out again or to restyle. The panel is built at its first opening from the theme
 * ids that init collected, and the painting methods return early or find no buttons until then.
 */
#include "reader/window/panels/WordSettingUIService.h"

#include "reader/window/base/ReaderHandler.h"

#include "app/foundation/pixmap/PixmapService.h"
#include "app/foundation/theme/PageStyle.h"
#include "app/foundation/theme/ThemeService.h"
#include "app/foundation/widget/Button.h"
#include "app/foundation/window/Dialog.h"
#include "reader/engine/config/ConfigCoreService.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// A pixmap does not remember its file, so the path is kept beside it on the label; shownPicture
// reads it back.
const char* const PicturePathProperty = "picturePath";
// Each name is at once a button name, a key of lineSpaceButtons and a part of the icon's file
// name, and setLineSpace compares against the same words, so they must change together.
const QString LineSpaceNames[] = {QStringLiteral("less"), QStringLiteral("middle"), QStringLiteral("more")};

// sender() is null when a slot is called directly and not by a signal; the name is then empty.
// textSize leaves the size as it is for such a name, while setLineSpace takes it as less.
QString nameOf(QObject* sender) { return sender ? sender->objectName() : QString(); }

}  // namespace

WordSettingUIService::WordSettingUIService(ReaderHandler* handler, QWidget* readerWidget, QWidget* host,
                                           QObject* parent)
    : QObject(parent), handler(handler), readerWidget(readerWidget), host(host)
{
}

WordSettingUIService::~WordSettingUIService() = default;

// Must run before the panel is first built, since makeSwitchThemeButton makes its buttons from
// this list. The ids are later used as keys into the same map. It appends, so a second call would
// list each theme twice.
void WordSettingUIService::init()
{
    for (PageStyle* style : *ThemeService::getPageStyleMap()) {
        themes.append(style->id);
    }
}

void WordSettingUIService::showWordSettingPanel(int x, int y, QSize size, PageStyle* style)
{
    settings = handler->getConfigCoreService();
    handler->runClose();
    handler->addCloseType(CloseWordSettingPanel);
    if (!panelDialog) {
        panelDialog = new Dialog(host);
        panelDialog->setWindowFlags(Qt::FramelessWindowHint);
        panelDialog->setStyleSheet(QStringLiteral(" QDialog { background:transparent; border-image:none; }"));
        auto* layout = new QVBoxLayout(panelDialog);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        innerFrame = new QWidget();
        layout->addWidget(innerFrame);
        auto* frameLayout = new QVBoxLayout(innerFrame);
        frameLayout->setContentsMargins(5, 5, 5, 20);
        auto* holder = new QWidget();
        holder->setStyleSheet(QStringLiteral("QWidget { border : none; }"));
        auto* holderLayout = new QVBoxLayout(holder);
        holderLayout->setContentsMargins(0, 0, 0, 0);
        textSizeRow = makeTextSizeSwitchWidget();
        pageRow = makePageNumSwitch();
        lineSpaceRow = makeLineSpace();
        themeRow = makeSwitchThemeButton();
        for (QWidget* row : {textSizeRow, pageRow, lineSpaceRow, themeRow}) {
            // Replaces the height of 50 that three of the rows got while they were built, so all
            // four end up equal.
            row->setFixedHeight(60);
            holderLayout->addWidget(row, 0, Qt::AlignTop);
        }
        frameLayout->addWidget(holder, 0, Qt::AlignTop);
        panelDialog->setModal(false);
    }
    // The window may have changed size since the last opening.
    panelDialog->setFixedSize(300, size.height() - 20);
    panelDialog->move(x, y);
    // Done at every opening, after the build: it also picks up settings changed by shortcuts while
    // the panel was hidden.
    updateTheme(style);
    panelDialog->show();
    panelDialog->raise();
}

void WordSettingUIService::hideWordSettingPanel()
{
    if (panelDialog) panelDialog->hide();
}

IconButton WordSettingUIService::makeRowButton(const QString& path, const QString& name)
{
    // No key sequences on the buttons: the window's shortcuts carry them.
    IconButton button = Button::makeButton(path, name, QString());
    button.button->setFixedSize(80, 46);
    button.label->setFixedSize(80, 46);
    button.label->setAlignment(Qt::AlignCenter);
    button.label->setProperty(PicturePathProperty, path);
    return button;
}

QWidget* WordSettingUIService::makeButtonRow(const std::vector<std::pair<IconButton, Slot>>& buttons, int spacing)
{
    auto* row = new QWidget();
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(10, 0, 0, 10);
    if (spacing >= 0) {
        row->setFixedHeight(50);
        layout->setSpacing(spacing);
    }
    for (const auto& [button, slot] : buttons) {
        connect(button.button, &QPushButton::clicked, this, slot);
        layout->addWidget(button.button, 0, Qt::AlignVCenter);
    }
    return row;
}

QString WordSettingUIService::themeId() const
{
    PageStyle* style = handler->getCurrentPageStyle();
    return style ? style->id : QString();
}

// Both buttons share one slot, which tells them apart by the names dec and add. The pictures given
// here last until updateTheme sets new ones through updateTextSizeSwitchStyle.
QWidget* WordSettingUIService::makeTextSizeSwitchWidget()
{
    smaller = makeRowButton(":/reader/reader/wordSizeToSmall_" + themeId() + ".png", QStringLiteral("dec"));
    larger = makeRowButton(":/reader/reader/wordSizeToBig_" + themeId() + ".png", QStringLiteral("add"));
    return makeButtonRow({{smaller, &WordSettingUIService::textSizeSwitch}, {larger, &WordSettingUIService::textSizeSwitch}},
                         5);
}

QWidget* WordSettingUIService::makePageNumSwitch()
{
    single = makeRowButton(":/reader/reader/pageSingle_" + themeId() + ".png", QStringLiteral("single"));
    twoPages = makeRowButton(":/reader/reader/pageDouble_" + themeId() + ".png", QStringLiteral("double"));
    return makeButtonRow({{single, &WordSettingUIService::singlePage}, {twoPages, &WordSettingUIService::doublePage}}, 5);
}

QWidget* WordSettingUIService::makeLineSpace()
{
    std::vector<std::pair<IconButton, Slot>> buttons;
    for (const QString& name : LineSpaceNames) {
        IconButton button = makeRowButton(":/reader/reader/linespace_" + name + "_" + themeId() + ".png", name);
        lineSpaceButtons.insert(name, button);
        buttons.emplace_back(button, &WordSettingUIService::selectedLineSpace);
    }
    return makeButtonRow(buttons, -1);
}

// Makes one button for each theme id that has a style in the map. The id becomes the button's
// object name, by which switchTheme knows the chosen theme and updateSwitchThemeButton finds its
// colours.
QWidget* WordSettingUIService::makeSwitchThemeButton()
{
    auto* row = new QWidget();
    row->setFixedHeight(50);
    row->setStyleSheet(QStringLiteral("QWidget {padding:0; margin:0; border:none;}"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(5);
    const QMap<QString, PageStyle*>* styles = ThemeService::getPageStyleMap();
    for (const QString& name : themes) {
        PageStyle* style = styles->value(name, nullptr);
        if (!style) continue;
        auto* cell = new QWidget();
        cell->setStyleSheet(QStringLiteral("QWidget { border:none;}"));
        auto* cellLayout = new QHBoxLayout(cell);
        cellLayout->setContentsMargins(5, 5, 5, 5);
        cellLayout->setSpacing(0);
        auto* button = new Button();
        themeButtonList.push_back(button);
        button->setObjectName(name);
        button->setFixedSize(40, 30);
        if (themeButtonList.size() == 1) {
            QFont font;
            font.setWeight(75);
            font.setPixelSize(12);
            button->setFont(font);
            button->setText(QStringLiteral("EInk"));
        }
        const QPixmap picture = style->switchButtonImage.isEmpty()
                                    ? QPixmap()
                                    : PixmapService::makeScaledPixmap(style->switchButtonImage, QSize(14, 14));
        if (!picture.isNull()) {
            auto* pictureLayout = new QHBoxLayout(button);
            pictureLayout->setContentsMargins(0, 0, 0, 0);
            pictureLayout->setSpacing(0);
            auto* label = new QLabel();
            label->setContentsMargins(0, 0, 0, 0);
            label->setPixmap(picture);
            label->setFixedSize(picture.size());
            label->setStyleSheet(QStringLiteral("QLabel { background-color: transparent;}"));
            pictureLayout->addWidget(label);
        }
        cellLayout->addWidget(button);
        layout->addWidget(cell);
        connect(button, &QPushButton::clicked, this, &WordSettingUIService::switchTheme);
    }
    return row;
}

// Leaves just the bottom edge as a separator line. The selector also matches widgets inside the
// row; the buttons and theme cells have sheets of their own that override it.
QString WordSettingUIService::rowStyle(const PageStyle& s) const
{
    return "QWidget {  border-radius: 0px; border-left: none;  border-top: none;  border-right: none;  "
           "border-bottom: 1px solid " +
           s.separatorColor + "; } ";
}

// buttonStyle and labelStyle have to be set before the calls at the end, because showPicture
// applies them. Those calls read the current style from the handler and not from the argument, so
// both have to be the same theme for the panel to look of one piece.
void WordSettingUIService::updateTheme(PageStyle* style)
{
    if (!panelDialog || !style) {
        return;
    }
    const PageStyle& s = *style;
    buttonStyle = " QPushButton { background:" + s.panelBackgroundColor + "; color: " + s.controlTextColor +
                  "; border-radius: 0px; border:0px; }  QPushButton::hover { background:" +
                  s.buttonHoverBackgroundColor + "; color: " + s.controlTextColor + "; border-radius: 0px; border:0px; }";
    labelStyle = " QLabel { background:" + s.panelBackgroundColor + ";  color: " + s.controlTextColor +
                 "; border-radius: 0px; border:0px; }  QLabel::hover { background:" + s.buttonHoverBackgroundColor +
                 ";  color: " + s.controlTextColor + "; border-radius: 0px; border:0px; }";
    innerFrame->setStyleSheet(" QWidget { border-radius: 3px; border:1px solid " + s.borderColor +
                              "; background: " + s.panelBackgroundColor + "; }");
    for (QWidget* row : {textSizeRow, pageRow, lineSpaceRow, themeRow}) {
        row->setStyleSheet(rowStyle(s));
    }
    updateSwitchThemeButton(s.id);
    updateTextSizeSwitchStyle();
    updatePageStyle(handler->getConfigCoreService()->getPageNum());
    makeLineSpaceStyle();
}

void WordSettingUIService::showPicture(const IconButton& button, const QString& path)
{
    button.label->setPixmap(PixmapService::makeScaledPixmap(path));
    button.label->setProperty(PicturePathProperty, path);
    button.label->setStyleSheet(labelStyle);
    button.button->setStyleSheet(buttonStyle);
}

QString WordSettingUIService::shownPicture(const IconButton& button)
{
    return button.label ? button.label->property(PicturePathProperty).toString() : QString();
}

void WordSettingUIService::updateTextSizeSwitchStyle()
{
    PageStyle* style = handler->getCurrentPageStyle();
    if (!larger.button || !style) return;
    showPicture(smaller, ":/reader/reader/wordSizeToSmall_" + style->id + ".png");
    showPicture(larger, ":/reader/reader/wordSizeToBig_" + style->id + ".png");
}

// Takes the mode as an argument since setPageMode calls it before the new mode is stored. The flag
// is true for the button of that mode and false for the other.
void WordSettingUIService::updatePageStyle(PageIndexService::PageNum mode)
{
    PageStyle* style = handler->getCurrentPageStyle();
    if (!twoPages.button || !style) return;
    showPicture(twoPages, handler->makeIconPath(QStringLiteral(":/reader/reader/pageDouble"),
                                                mode == PageIndexService::DoublePage, style));
    showPicture(single, handler->makeIconPath(QStringLiteral(":/reader/reader/pageSingle"),
                                              mode == PageIndexService::SinglePage, style));
}

void WordSettingUIService::makeLineSpaceStyle()
{
    PageStyle* style = handler->getCurrentPageStyle();
    if (lineSpaceButtons.isEmpty() || !style) return;
    const int stored = handler->getConfigCoreService()->getLineSpace();
    // A stored value that is neither less nor more counts as middle, so one button is marked
    // whatever the settings hold.
    const QString current = stored == LineSpaceLess   ? QStringLiteral("less")
                            : stored == LineSpaceMore ? QStringLiteral("more")
                                                      : QStringLiteral("middle");
    for (const QString& name : LineSpaceNames) {
        showPicture(lineSpaceButtons.value(name),
                    handler->makeIconPath(style->lineSpaceIcon + "_" + name, name == current, style));
    }
}

// The frame colour comes from the handler's current style, not from the named theme, so the switch
// must be done before this is called; setTheme keeps that order.
void WordSettingUIService::updateSwitchThemeButton(QString name)
{
    PageStyle* current = handler->getCurrentPageStyle();
    const QString accent = current ? current->extraColor3 : QString();
    const QMap<QString, PageStyle*>* styles = ThemeService::getPageStyleMap();
    for (Button* button : themeButtonList) {
        PageStyle* theme = styles->value(button->objectName(), nullptr);
        if (!theme) continue;
        const QString page = theme->backgroundColor;
        const QString chosen = " QPushButton {  color: #313131; border-width: 2px; border-style: solid; border-color: " +
                               accent + "; border-radius:4px; background-color:" + page + "; }";
        if (button->objectName() == name) {
            button->setStyleSheet(chosen);
        } else {
            // On hover an unchosen button looks like the chosen one: that sheet is copied with its
            // selector turned into QPushButton:hover. The copy is needed as replace changes the
            // string it is called on.
            button->setStyleSheet(" QPushButton { color: #313131; border-width:0px; border-style: solid;  "
                                  "border-color: #c7c7c7; border-radius:4px; background-color:" +
                                  page + ";}" + QString(chosen).replace("QPushButton {", "QPushButton:hover {"));
        }
    }
}

// At a bound it returns before anything is stored, so the book is not laid out again for nothing:
// 34 grows to 35, and the next add stops. The dec branch does the same at 10.
void WordSettingUIService::textSize(QString name)
{
    ConfigCoreService* config = handler->getConfigCoreService();
    int size = config->getTextSize();
    if (name == QLatin1String("add")) {
        if (size >= LargestTextSize) return;
        ++size;
    } else if (name == QLatin1String("dec")) {
        if (size <= SmallestTextSize) return;
        --size;
    }
    config->setTextSize(size);
    handler->startChangeConfig();
}

void WordSettingUIService::textSizeSwitch() { textSize(nameOf(sender())); }

void WordSettingUIService::setPageMode(PageIndexService::PageNum mode)
{
    if (handler->getPageNum() == mode) {
        return;
    }
    ConfigCoreService* config = handler->getConfigCoreService();
    const int w = readerWidget->width();
    const int h = readerWidget->height();
    // The area is that of one page, so two pages halve the width: a reader widget 1201 wide and
    // 800 high gives 600 by 800, the odd pixel being dropped.
    config->setReaderAreaSize(QSize(mode == PageIndexService::DoublePage ? w / 2 : w, h));
    updatePageStyle(mode);
    // The mode is kept in two places, the settings and the handler; the check above reads the
    // handler's and updateTheme the settings', so both must be set.
    config->setPageNum(mode);
    handler->setPageNum(mode);
    handler->startChangeConfig();
}

void WordSettingUIService::singlePage() { setPageMode(PageIndexService::SinglePage); }

void WordSettingUIService::doublePage() { setPageMode(PageIndexService::DoublePage); }

// A name that is neither more nor middle means less. An unchanged value returns early and saves a
// new layout.
void WordSettingUIService::setLineSpace(QString name)
{
    const LineSpace value = name == QLatin1String("more")     ? LineSpaceMore
                            : name == QLatin1String("middle") ? LineSpaceMiddle
                                                              : LineSpaceLess;
    ConfigCoreService* config = handler->getConfigCoreService();
    if (config->getLineSpace() == value) {
        return;
    }
    config->setLineSpace(value);
    makeLineSpaceStyle();
    handler->startChangeConfig();
}

void WordSettingUIService::selectedLineSpace() { setLineSpace(nameOf(sender())); }

// Steps through the spacings in a ring: less, more, middle, then less again. Any other stored
// value goes to less, as middle does.
void WordSettingUIService::updateLineSpace()
{
    const int stored = handler->getConfigCoreService()->getLineSpace();
    setLineSpace(stored == LineSpaceLess   ? QStringLiteral("more")
                 : stored == LineSpaceMore ? QStringLiteral("middle")
                                           : QStringLiteral("less"));
}

// The name is stored before the handler updates its theme. No startChangeConfig is called, unlike
// for the other settings: a theme restyles the window and leaves the layout alone.
void WordSettingUIService::setTheme(QString name)
{
    handler->getConfigCoreService()->setStyleName(name);
    handler->updateTheme();
    handler->repaint();
    updateSwitchThemeButton(name);
    handler->clearSeachResult();
}

void WordSettingUIService::switchTheme() { setTheme(nameOf(sender())); }

void WordSettingUIService::updateSwitchTheme()
{
    // An empty list would make the modulo below divide by zero.
    if (themes.isEmpty()) {
        qDebug() << "themeNameList size is zero !!";
        return;
    }
    PageStyle* current = handler->getCurrentPageStyle();
    const int at = current ? themes.indexOf(current->id) : -1;
    // Takes the next theme and wraps at the end: with four themes, index 3 gives 4 % 4 = 0. If the
    // current style is not in the list, the second theme is taken, or the first when there is just
    // one, as 1 % 1 = 0.
    setTheme(themes.at(at == -1 ? 1 % themes.size() : (at + 1) % themes.size()));
}
