// The title bar, the window-state slots and the theme pass.
#include "reader/window/dialog/ReaderWidget.h"

#include "reader/window/base/ThemeSheet.h"
#include "reader/window/dialog/NoteDialogUIService.h"
#include "reader/window/lists/ReaderCommonFrame.h"

#include "app/foundation/paint/FallbackFont.h"
#include "app/foundation/pixmap/PixmapService.h"
#include "app/foundation/system/SystemService.h"
#include "app/foundation/theme/PageStyle.h"
#include "app/foundation/widget/Button.h"
#include "app/foundation/widget/CommonWidget.h"
#include "app/foundation/widget/QPushButtonService.h"
#include "app/foundation/widget/Splitter.h"
#include "app/foundation/widget/StyleSheet.h"
#include "app/foundation/window/Dialog.h"
#include "app/foundation/window/HintService.h"
#include "app/foundation/window/WindowCommonService.h"
#include "reader/engine/local/ReaderInitService.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// A fixed-height holder in the title bar, for one button of the right group
// made in it (see place).
QWidget* holder(QWidget* bar, int height, int rightMargin)
{
    // The holder has the bar as its parent from the start, so the bar's sheet already covers a
    // button that is made inside it.
    auto* box = new QWidget(bar);
    box->setFixedHeight(height);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, rightMargin, 0);
    layout->setSpacing(0);
    return box;
}

// The button in its holder, aligned to the top.
QWidget* place(QWidget* box, QWidget* button)
{
    // The cast is unchecked: box has to come from holder, which gives it a QVBoxLayout.
    static_cast<QVBoxLayout*>(box->layout())->addWidget(button, 0, Qt::AlignTop);
    return box;
}

}  // namespace

// Fills the bar from left to right: the toggles, the shelf button, the title between two
// stretches, the search field and the right group. titleWidget must already have its height and
// fontName its value, because both are read here to size the buttons and choose the fonts.
void ReaderWidget::makeTitle()
{
    auto* outer = new QHBoxLayout(titleWidget);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // Made without a parent: addWidget hands it to titleWidget, the widget that outer lays out.
    title.area = new CommonWidget();
    outer->addWidget(title.area);
    auto* areaLayout = new QHBoxLayout(title.area);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    title.content = new QWidget();
    // Lets this object's eventFilter see the content's events before the content handles them.
    title.content->installEventFilter(this);
    // In the bar before its buttons are built: the bar's sheet styles each as
    // it arrives (see updateFrameTheme).
    areaLayout->addWidget(title.content);

    auto* layout = new QHBoxLayout(title.content);
    layout->setSpacing(5);
    layout->setContentsMargins(10, 0, 0, 0);
    const int h = titleWidget->height();

    // The builder has flagged the dialog a window (frameless on Windows).
    const bool windows = SystemService::getOSName() == SystemService::Windows;
    if (windows) {
        windowService = new WindowCommonService(dialog, h, 2, true, true, QSize(900, 600));
    }

    // Each part is made in its place: the bar's sheet styles it as it is
    // made, where moving a styled part there would restyle it and its own.
    const QSize left(46, h - 1);
    // Created before the toggles but added to the layout after them, so the order of creation does
    // not tell the order on screen.
    title.shelf = Button::makeToolButton(left, QString(), QStringLiteral("切换到书架"), title.content);
    connect(title.shelf.button, &QPushButton::clicked, this, &ReaderWidget::showBookShelf);
    auto* toggles = new QWidget(title.content);
    auto* togglesLayout = new QHBoxLayout(toggles);
    togglesLayout->setContentsMargins(0, 0, 0, 0);
    togglesLayout->setSpacing(0);
    title.dir = Button::makeToolButton(left, QStringLiteral("dir"), QStringLiteral("目录"), toggles);
    title.note = Button::makeToolButton(left, QStringLiteral("note"), QStringLiteral("笔记列表"), toggles);
    title.bookMark = Button::makeToolButton(left, QStringLiteral("bookMark"), QStringLiteral("书签列表"), toggles);
    title.uploadStress =
        Button::makeToolButton(left, QStringLiteral("uploadStress"), QStringLiteral("上传笔记"), toggles);
    // The list copies the IconButton values, but a copy points to the same button, so the real
    // widgets are laid out.
    for (const IconButton& button : {title.dir, title.note, title.bookMark, title.uploadStress}) {
        togglesLayout->addWidget(button.button);
    }
    layout->addWidget(toggles);
    layout->addWidget(title.shelf.button, 0, Qt::AlignLeft);
    // This stretch and the one after the title share the spare width equally. The title therefore
    // sits midway between the left group and the search field, which need not be the middle of the
    // window.
    layout->addStretch();

    title.label = new QLabel(title.content);
    // The title comes from the book: shown as it stands, never as markup.
    title.label->setTextFormat(Qt::PlainText);
    // The reading face with its fallback at 18 pixels: the font the start-up's
    // warm-up has already matched for the page's default text size.
    QFont titleFont = ReaderInitService::titleFont(QString(), 18);
    FallbackFont::setFamily(titleFont, fontName);
    title.label->setFont(titleFont);
    // titleSheet styles QWidget, a selector that also matches a QLabel. Without this rule the
    // label would draw the bar's bottom line under its own text.
    title.label->setStyleSheet(QStringLiteral("QLabel { border : none; }"));
    layout->addWidget(title.label, 0, Qt::AlignCenter);
    layout->addStretch();
    const QFont hint = ReaderInitService::titleFont(fontName, ReaderInitService::SearchFieldPixels);
    layout->addWidget(makeSeachInput(hint), 0, Qt::AlignVCenter);

    // The reading font draws these Chinese labels: in the default font each
    // character would be looked for through its Latin fallbacks first.
    const QFont right = ReaderInitService::titleFont(fontName, ReaderInitService::TitleLabelPixels);
    // One pixel less than the bar, like the left group, which leaves room for the 1px bottom
    // border in titleSheet: a bar of 40 gives buttons 39 high.
    const QSize size(40, h - 1);
    // On Windows the box is the bar content itself and the button is made straight in it.
    // Elsewhere it is a holder of the bar's height, and place later adds the button to the same
    // box it was made in, so its parent does not change.
    QWidget* wordSettingBox = windows ? title.content : holder(title.content, h, 0);
    QWidget* typefaceBox = windows ? title.content : holder(title.content, h, 0);
    title.typeface =
        Button::makeToolButton(size, QStringLiteral("typeface"), QStringLiteral("字体设置"), typefaceBox);
    // This button shows a word instead of a picture, so its label has to cover the whole button
    // for the centring to work. updateTheme accordingly gives it a label sheet but no icon.
    title.typeface.label->setFixedSize(size);
    title.typeface.label->setText(QStringLiteral("字体"));
    title.typeface.label->setFont(right);
    title.typeface.label->setAlignment(Qt::AlignCenter);
    title.wordSetting = Button::makeToolButton(size, QStringLiteral("wordSetting"), QStringLiteral("阅读偏好设置"),
                                               wordSettingBox);
    title.wordSetting.label->setAlignment(Qt::AlignCenter);
    title.help = QPushButtonService::titleButton(size);
    title.help->setFont(right);
    title.help->setText(QStringLiteral("帮助"));

    if (windows) {
        // Must run before the list below, which reads the min, max and close buttons that this
        // call creates.
        makeWinWindowsManger();
        title.fullScreen = QPushButtonService::titleButton(size);
        title.fullScreen->setFont(right);
        title.fullScreen->setText(QStringLiteral("全屏"));
        title.fullScreen->setStyleSheet(QStringLiteral(" border:none; "));
        // The slot is the one of this class, which acts on the dialog, and not the QWidget
        // function of the same name that it hides.
        connect(title.fullScreen, &QPushButton::clicked, this, &ReaderWidget::showFullScreen);
        // The order here is the order on screen, with close at the far right. The element type is
        // spelled out because the buttons have different pointer types, from which the loop could
        // not deduce one.
        for (QWidget* widget : std::initializer_list<QWidget*>{
                 title.wordSetting.button, title.typeface.button, title.fullScreen, title.help,
                 title.min.button, title.max.button, title.close.button}) {
            layout->addWidget(widget);
        }
    } else {
        // Outside Windows the group has three buttons and no min, max or close; code that touches
        // those has to test them first.
        layout->addWidget(place(wordSettingBox, title.wordSetting.button), 0, Qt::AlignRight);
        layout->addWidget(place(typefaceBox, title.typeface.button), 0, Qt::AlignRight);
        // The 8 pixels are a margin inside the holder, so the last button keeps its size and still
        // stands clear of the bar's right edge.
        layout->addWidget(place(holder(title.content, h, 8), title.help), 0, Qt::AlignTop);
    }
}

// Makes the window buttons that a frameless window lacks and connects them. It leaves placing them
// to makeTitle. The pictures with id 1 are starters that updateTheme replaces with those of the
// current theme.
void ReaderWidget::makeWinWindowsManger()
{
    const int h = titleWidget->height();
    title.close = Button::makeButton(QStringLiteral(":/reader/reader/windows_close_1.png"), QStringLiteral("close"),
                                     QString());
    connect(title.close.button, &QPushButton::clicked, dialog, &QWidget::close);
    title.max = Button::makeButton(QStringLiteral(":/reader/reader/windows_max_1.png"), QStringLiteral("max"),
                                   QString());
    connect(title.max.button, &QPushButton::clicked, this, &ReaderWidget::fullScreenOrRestore);
    title.min = Button::makeButton(QStringLiteral(":/reader/reader/windows_min_1.png"), QStringLiteral("min"),
                                   QString());
    connect(title.min.button, &QPushButton::clicked, dialog, &QWidget::showMinimized);
    // Button and label get the same size, so the centred picture is also centred in the area that
    // takes the click.
    for (const IconButton& button : {title.close, title.max, title.min}) {
        button.button->setFixedSize(30, h - 1);
        button.label->setFixedSize(30, h - 1);
        button.label->setAlignment(Qt::AlignCenter);
    }
}

// Switches between maximized and normal. The state is read once before anything changes, and both
// the icon and the action follow from that reading.
void ReaderWidget::fullScreenOrRestore()
{
    // Both ways out of here end in a state other than full screen, so the button must offer full
    // screen again.
    if (title.fullScreen) {
        title.fullScreen->setText(QStringLiteral("全屏"));
    }
    PageStyle* style = getCurrentPageStyle();
    // Without a page style the id falls back to 1, the set that the buttons were created with.
    const QString theme = style ? style->id : QStringLiteral("1");
    const bool maximized = dialog->windowState() & Qt::WindowMaximized;
    if (title.max.label) {
        // The icon shows what the next click will do. With theme 2 and a normal window,
        // windows_restore_2.png is set and the window is then maximized.
        showIcon(title.max.label, (maximized ? ":/reader/reader/windows_max_" : ":/reader/reader/windows_restore_") +
                                      theme + ".png");
    }
    if (maximized) {
        dialog->showNormal();
        dialog->setWindowState(Qt::WindowNoState);
    } else {
        dialog->showMaximized();
        dialog->setWindowState(Qt::WindowMaximized);
    }
}

// Switches full screen on or off. As with the icon above, the new text names the next action:
// entering full screen changes it to the word for leaving.
void ReaderWidget::showFullScreen()
{
    const bool full = dialog->windowState() & Qt::WindowFullScreen;
    if (title.fullScreen) {
        title.fullScreen->setText(full ? QStringLiteral("全屏") : QStringLiteral("退出"));
    }
    if (full) {
        dialog->showNormal();
    } else {
        // The qualified name picks QWidget's version even if the dialog's class declares a
        // function of the same name.
        dialog->QWidget::showFullScreen();
    }
}

// Matches the max button's icon to the full-screen flag. It returns early without a max label,
// which only the Windows buttons have, or without a page style, whose id completes the file name.
void ReaderWidget::updateFullScreenOrRestoreStatus()
{
    PageStyle* style = getCurrentPageStyle();
    if (!title.max.label || !style) {
        return;
    }
    const bool full = dialog->windowState() & Qt::WindowFullScreen;
    showIcon(title.max.label,
             (full ? ":/reader/reader/windows_restore_" : ":/reader/reader/windows_max_") + style->id + ".png");
}

void ReaderWidget::showMinimized() { dialog->showMinimized(); }

void ReaderWidget::closeReaderWindow() { dialog->close(); }

void ReaderWidget::showIcon(QLabel* label, const QString& path)
{
    label->setPixmap(PixmapService::storedPicture(path));
    label->setAlignment(Qt::AlignCenter);
}

// Gives an empty string when there is no style, so a caller needs no null test of its own.
QString ReaderWidget::makeIconPath(QString prefix, bool selected, PageStyle* style)
{
    return style ? ReaderStyleSheets::iconPath(prefix, selected, *style) : QString();
}

QString ReaderWidget::makeIconStyle(QString prefix, bool hover, PageStyle* style)
{
    return style ? ReaderStyleSheets::iconStyle(prefix, hover, *style) : QString();
}

// Builds the bar's sheet from the theme's panel and frame colours. Its QWidget selector reaches
// the widgets inside the bar as well, which is why some of them carry a sheet that turns the
// border off.
QString ReaderWidget::titleSheet(const PageStyle& s)
{
    return SystemService::getOSName() == SystemService::MAC
               ? " QWidget {  background-color: " + s.panelBackgroundColor +
                     ";  border-radius: 0px;  border-top-left-radius: 0px; border-top-right-radius: 0px; "
                     "border-top:0px; border-bottom:1px solid " +
                     s.frameColor + "; }"
               : " QWidget {  background-color: " + s.panelBackgroundColor +
                     ";  border-radius: 0px;  border-top:1px; border-bottom:1px solid " + s.frameColor + "; }";
}

void ReaderWidget::updateFrameTheme(const PageStyle& s)
{
    // The bar's parts take it from the bar: the same sheet on a part as well
    // would restyle that part's widgets twice.
    StyleSheet::apply(titleWidget, ReaderWidget::titleSheet(s));
    // Only on Windows do these two get a themed, rounded background here; on other systems their
    // sheets are left alone.
    if (SystemService::getOSName() == SystemService::Windows) {
        StyleSheet::apply(content, " QWidget { background:" + s.backgroundColor + "; border-radius: 10px; } ");
        StyleSheet::apply(splitter, " QSplitter { background:" + s.backgroundColor + "; border-radius: 10px; } ");
    }
    // The dialog's sheet holds every theme: a switch restyles the dialog and
    // the pop-ups within it, not the whole window.
    static const QString dialogClass = QStringLiteral("QDialog");
    // The sheet for all themes is built on the first call only; later calls find it and go
    // straight to select. Any other sheet put on the dialog before that would make this test fail
    // and leave the themes out.
    if (dialog->styleSheet().isEmpty()) {
        const bool windows = SystemService::getOSName() == SystemService::Windows;
        // The callback gets a theme of its own as argument: using s here would give every theme
        // the colours of the current one.
        dialog->setStyleSheet(ThemeSheet::make(dialogClass, [windows](const PageStyle& theme) {
            return windows ? "background:" + theme.frameColor + "; border-radius: 0px;"
                           : "background:" + theme.backgroundColor + "; border-radius: 10px;";
        }));
    }
    // Comes after the sheet is set, because it chooses by id among the rules which that sheet
    // holds.
    ThemeSheet::select(dialog, dialogClass, s.id);
    StyleSheet::apply(leftFrame, " QWidget { border-radius: 0px; background-color: " + s.listBackgroundColor + "; }");
}

// Applies the current page style to the window. Without a style it changes nothing. The title's
// buttons are tested before use, but noteDialog, hint, titleWidget and splitter must exist by now.
void ReaderWidget::updateTheme()
{
    PageStyle* style = getCurrentPageStyle();
    if (!style) {
        return;
    }
    noteDialog->updateTheme();
    const PageStyle& s = *style;
    // Must precede the styleIcon calls, which read the button and label sheets from this member.
    sheets = ReaderStyleSheets::make(s);
    // The pop-up's frame takes the dialog's sheet, which the frame theme sets
    // next: a hint sheet set on the dialog first would only be replaced, at
    // the cost of restyling the whole window twice.
    hint->setHintLabelStyle("QLabel { background:#FAFAFA; color: " + s.textColor +
                            "; border:0px; border-radius:5px;  }");

    updateFrameTheme(s);
    const bool windows = SystemService::getOSName() == SystemService::Windows;

    // Skips a button that was not made. An empty path leaves the picture as it is and renews just
    // the two sheets.
    const auto styleIcon = [this](const IconButton& button, const QString& path) {
        if (!button.button) return;
        if (!path.isEmpty()) showIcon(button.label, path);
        button.button->setStyleSheet(sheets.titleButton);
        button.label->setStyleSheet(sheets.titleLabel);
    };
    if (windows) {
        styleIcon(title.close, ":/reader/reader/windows_close_" + s.id + ".png");
        styleIcon(title.max, ":/reader/reader/windows_max_" + s.id + ".png");
        styleIcon(title.min, ":/reader/reader/windows_min_" + s.id + ".png");
    }
    // The shelf has two pictures instead of one per theme: isDark equal to 1 gives
    // bookShelf_d.png, any other value bookShelf_l.png.
    styleIcon(title.shelf, QStringLiteral(":/mind/mind/bookShelf") + (s.isDark == 1 ? "_d" : "_l") + ".png");
    if (title.label) {
        // setStyleSheet replaces the sheet from makeTitle, so border:none has to be repeated along
        // with the new colour.
        title.label->setStyleSheet(" QLabel { padding:0; margin: 0;  border:none; color: " + s.controlTextColor +
                                   "; }");
    }
    styleIcon(title.wordSetting, ":/reader/reader/wordSetting_" + s.id + ".png");
    if (title.typeface.label) {
        title.typeface.label->setStyleSheet(sheets.titleLabel);
    }
    if (title.help) title.help->setStyleSheet(sheets.titleButton);
    if (title.fullScreen) title.fullScreen->setStyleSheet(sheets.titleButton);

    splitter->setHandleWidth(2);
    // The empty path means that these three get new sheets here while their pictures stay
    // untouched.
    for (const IconButton& toggle : {title.dir, title.note, title.bookMark}) {
        styleIcon(toggle, QString());
    }
    updatePanelsTheme();
    styleIcon(title.uploadStress, ":/reader/reader/upload_" + s.id + ".png");
    // Has to follow the styling of the max button, which put the plain max picture there. In full
    // screen with theme 2, windows_max_2.png is now replaced by windows_restore_2.png.
    updateFullScreenOrRestoreStatus();
    update();
}
